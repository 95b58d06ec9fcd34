// The SQLite store's write-ahead log: checkpointed while writes keep coming,
// so it stays short, and given back to the disk once they stop.
#include "TempDir.h"
#include "TestServer.h"
#include "server/store/SqliteStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace ornaly::testing {
namespace {

std::int64_t fileBytes(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

TEST(SqliteWal, StaysBoundedWhileWritesComeAndIsTruncatedOnceIdle) {
  TempDir dir;
  const std::string path = dir.file("ornaly.db");
  store::SqliteOptions options;
  options.checkpoints.walBytes = 1 << 20;
  options.checkpoints.intervalSeconds = 0.2;
  options.checkpoints.idleSeconds = 0.5;
  auto db = store::openSqliteStore(path, options);
  ASSERT_TRUE(db);
  constexpr int kThreads = 4;
  constexpr int kWrites = 2000;
  std::vector<store::DeviceId> devices;
  for (int d = 0; d < 64; ++d)
    devices.push_back(*db->addDevice("orvane", "k" + std::to_string(d), "a" + std::to_string(d), 1));
  // 4 KB backups: 32 MB written in all, thirty-two times the checkpoint size.
  const std::string backup(4096, 'Q');
  std::atomic<bool> writing{true};
  std::atomic<std::int64_t> largest{0};
  std::thread sampler([&] {
    while (writing) {
      largest = std::max(largest.load(), fileBytes(path + "-wal"));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < kWrites; ++i) {
        db->saveScore(devices[(t * kWrites + i) % devices.size()], {"n", "c", "k", double(i), backup, i});
      }
    });
  }
  for (auto& w : writers) w.join();
  writing = false;
  sampler.join();
  EXPECT_LT(largest.load(), 16 << 20) << "the log is checkpointed while the writes come";
  EXPECT_GT(db->stats().checkpoints, 0u);

  // Idle: the log is truncated within a few seconds.
  for (int i = 0; i < 300 && fileBytes(path + "-wal") > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(fileBytes(path + "-wal"), 0);
  EXPECT_EQ(db->stats().walBytes, 0);
  EXPECT_EQ(db->deviceBackup(devices[5]).value_or(""), backup) << "and nothing written is lost";
}

TEST(SqliteWal, TheLogSizeIsInTheMetrics) {
  TestServer server;
  server.registerDevice();
  Reply metrics = server.raw("GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(metrics.http, 200);
  auto at = metrics.body.find("\nornaly_store_wal_bytes ");
  ASSERT_NE(at, std::string::npos) << metrics.body;
  std::int64_t shown = std::stoll(metrics.body.substr(at + 24));
  EXPECT_GT(shown, 0) << "a write is in the log";
  EXPECT_NE(metrics.body.find("ornaly_store_checkpoints_total{outcome=\"failed\"} 0"), std::string::npos);
}

}  // namespace
}  // namespace ornaly::testing

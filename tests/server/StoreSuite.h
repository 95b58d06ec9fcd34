#pragma once
// The store test suite, run against every backend. A backend joins by
// instantiating it with a factory:
//
//   INSTANTIATE_TEST_SUITE_P(MyBackend, StoreSuite,
//       ::testing::Values(StoreBackend{"MyBackend", &openMine, &reopenMine}), backendName);
//
// open(dir) answers a store over fresh, empty storage owned by dir (called
// once per test); reopen(dir) answers a new store over the same storage, to
// check what a restart keeps.
#include "TempDir.h"
#include "server/store/Store.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace ornaly::testing {

struct StoreBackend {
  std::string name;
  std::function<std::unique_ptr<store::Store>(const std::string& dir)> open;
  std::function<std::unique_ptr<store::Store>(const std::string& dir)> reopen;
  // Empty when the backend can run here, otherwise why its cases are skipped
  // (a backend whose server program is not installed).
  std::function<std::string()> unavailable = [] { return std::string(); };
};

// A coin operation as the cases write it.
inline store::CoinOperation coinOp(std::int64_t delta, std::int64_t at, std::string opid = "", std::int64_t addCap = 0,
                                   std::int64_t addedSince = 0) {
  store::CoinOperation op;
  op.delta = delta;
  op.reason = "test";
  op.at = at;
  op.opid = std::move(opid);
  op.addCap = addCap;
  op.addedSince = addedSince;
  return op;
}

inline void PrintTo(const StoreBackend& backend, std::ostream* out) { *out << backend.name; }
inline std::string backendName(const ::testing::TestParamInfo<StoreBackend>& param) { return param.param.name; }

class StoreSuite : public ::testing::TestWithParam<StoreBackend> {
 protected:
  void SetUp() override {
    if (std::string why = GetParam().unavailable(); !why.empty()) GTEST_SKIP() << why;
    store_ = GetParam().open(dir_.path().string());
    ASSERT_TRUE(store_) << "backend " << GetParam().name << " did not open";
  }
  // Drops the current store and opens the same storage again.
  store::Store& reopen() {
    store_.reset();
    store_ = GetParam().reopen(dir_.path().string());
    EXPECT_TRUE(store_);
    return *store_;
  }
  store::Store& db() { return *store_; }

  TempDir dir_;
  std::unique_ptr<store::Store> store_;
};

}  // namespace ornaly::testing

// The store suite over the SQLite backend, plus what only a file can show.
#include "StoreSuite.h"
#include "server/store/SqliteStore.h"

#include <fstream>

namespace ornaly::testing {
namespace {

std::unique_ptr<store::Store> openSqlite(const std::string& dir) {
  return store::openSqliteStore(dir + "/ornaly.db");
}

INSTANTIATE_TEST_SUITE_P(Sqlite, StoreSuite, ::testing::Values(StoreBackend{"Sqlite", &openSqlite, &openSqlite}),
                         backendName);

TEST(SqliteStore, ANonDatabaseFileIsRefusedAndKept) {
  TempDir dir;
  const std::string path = dir.file("ornaly.db");
  {
    std::ofstream junk(path, std::ios::binary);
    junk << std::string(8192, 'z');
  }
  EXPECT_FALSE(store::openSqliteStore(path));
  std::ifstream kept(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, std::string(8192, 'z')) << "a refused file is left untouched";
}

TEST(SqliteStore, AMissingFolderIsAClearFailure) {
  TempDir dir;
  EXPECT_FALSE(store::openSqliteStore(dir.file("no/such/folder/ornaly.db")));
}

}  // namespace
}  // namespace ornaly::testing

// The settings file: every value checked, unknown keys refused, the
// environment's credential preferred.
#include "server/config/Config.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ornaly::testing {
namespace {

// The first half reads one text in which each line stresses a different part of the parser. The
// second half feeds texts with a single fault each and compares the whole message, so file name,
// line number and key are all part of the contract.
TEST(Config, ValuesAreReadAndChecked) {
  // A credential left in the environment would replace the "abc" expected below.
  unsetenv("ORNALY_CREDENTIAL");
  auto loaded = config::parse(
      "# comment\n listen = 0.0.0.0:9000 \nthreads=4\ncredential = abc # trailing\nsqlite_sync = full\n"
      "rate_login = 12/4\nname_max = 30\nscore_cap = 5e6\npwhash_memory_kib = 1024\n"
      "trusted_proxies = 10.0.0.2, 10.0.0.3,\ncoins_added_per_day = 0\naudit_devices = 9\nproxy_protocol = on\n",
      "test.conf");
  // An assertion that stops the test, because the next line dereferences the optional.
  ASSERT_TRUE(loaded.settings) << loaded.error;
  const auto& s = *loaded.settings;
  EXPECT_EQ(s.listen, "0.0.0.0:9000");
  EXPECT_EQ(s.threads, 4);
  EXPECT_EQ(s.credential, "abc");
  EXPECT_TRUE(s.sqliteFullSync);
  EXPECT_EQ(s.loginLimit.perMinute, 12);
  EXPECT_EQ(s.loginLimit.burst, 4);
  EXPECT_EQ(s.nameMax, 30u);
  EXPECT_DOUBLE_EQ(s.scoreCap, 5e6);
  // The key is in KiB and the field in bytes: 1024 shifted left by 10 is 1,048,576.
  EXPECT_EQ(s.pwhashMemory, 1024u << 10);
  EXPECT_EQ(s.trustedProxies, (std::vector<std::string>{"10.0.0.2", "10.0.0.3"}));
  EXPECT_EQ(s.coinsAddedPerDay, 0);
  EXPECT_EQ(s.auditDevices, 9);
  EXPECT_TRUE(s.proxyProtocol);
  EXPECT_FALSE(config::parse("", "defaults").settings->proxyProtocol) << "off unless switched on";

  const struct {
    const char* text;
    const char* error;
  } refused[] = {
      {"threads = 0\n", "test.conf:1: bad value for \"threads\""},
      {"threads = 4x\n", "test.conf:1: bad value for \"threads\""},
      {"\n\nstore = mysql\n", "test.conf:3: bad value for \"store\""},
      {"rate_login = 12\n", "test.conf:1: bad value for \"rate_login\""},
      {"score_cap = -1\n", "test.conf:1: bad value for \"score_cap\""},
      {"score_cap = inf\n", "test.conf:1: bad value for \"score_cap\""},
      {"name_max = 0\n", "test.conf:1: bad value for \"name_max\""},
      {"coins_added_per_day = -1\n", "test.conf:1: bad value for \"coins_added_per_day\""},
      {"proxy_protocol = yes\n", "test.conf:1: bad value for \"proxy_protocol\""},
      {"credentail = x\n", "test.conf:1: unknown setting \"credentail\""},
      {"just words\n", "test.conf:1: expected key = value"},
  };
  for (const auto& c : refused) {
    auto bad = config::parse(c.text, "test.conf");
    EXPECT_FALSE(bad.settings) << c.text;
    EXPECT_EQ(bad.error, c.error);
  }
}

TEST(Config, TheEnvironmentCredentialWins) {
  setenv("ORNALY_CREDENTIAL", "fromenvironment1", 1);
  auto loaded = config::parse("credential = fromfile\n", "test.conf");
  // Cleared before the assertions, since a failing ASSERT_TRUE leaves the test at once and the
  // variable would reach later tests.
  unsetenv("ORNALY_CREDENTIAL");
  ASSERT_TRUE(loaded.settings);
  EXPECT_EQ(loaded.settings->credential, "fromenvironment1");
  // An unreadable file gives no settings, whereas empty text gives the defaults.
  EXPECT_FALSE(config::load("/no/such/file.conf").settings);
}

}  // namespace
}  // namespace ornaly::testing

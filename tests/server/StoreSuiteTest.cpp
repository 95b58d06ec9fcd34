// The behaviour every store backend must share. Instantiated per backend (see
// StoreSuite.h).
#include "StoreSuite.h"

#include <atomic>
#include <thread>
#include <vector>

namespace ornaly::testing {
namespace {

using namespace store;

// The password hash and name are derived from uid, so a case can predict them ("ann" gives
// "hash-ann"). The default email is shared by every account that doesn't pass its own, so
// createAccount must accept repeated addresses. A refused creation fails the test but doesn't stop
// it: the caller goes on with id 0.
AccountId makeAccount(Store& db, const std::string& uid, const std::string& alias,
                      const std::string& email = "a@example.org") {
  auto id = db.createAccount({uid, "hash-" + uid, email, "Name " + uid, alias, 100});
  EXPECT_TRUE(id);
  return id.value_or(0);
}

// The lookup has to match the key hash exactly: neither the alias nor the same hash in another
// case finds the device.
TEST_P(StoreSuite, DevicesAreFoundByKeyHashOnly) {
  auto id = db().addDevice("orvane", "keyhash1", "alias1", 10);
  ASSERT_TRUE(id);
  auto found = db().findDevice("keyhash1");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, *id);
  EXPECT_EQ(found->game, "orvane");
  EXPECT_EQ(found->alias, "alias1");
  EXPECT_FALSE(db().findDevice("alias1"));
  EXPECT_FALSE(db().findDevice("KEYHASH1"));
  // A key hash or alias that is already taken is refused.
  EXPECT_FALSE(db().addDevice("orvane", "keyhash1", "alias2", 11));
  // The call before reuses the key hash with a fresh alias, and this one reuses the alias with a
  // fresh key hash, so each uniqueness rule is tested alone.
  EXPECT_FALSE(db().addDevice("orvane", "keyhash2", "alias1", 11));
}

// A score post with an empty backup replaces name, place, score and time but leaves a backup that
// is already stored. Before a first real backup there must be no value at all, rather than an
// empty string.
TEST_P(StoreSuite, EmptyBackupNeverOverwritesAStoredOne) {
  DeviceId d = *db().addDevice("orvane", "k", "a", 1);
  EXPECT_FALSE(db().deviceBackup(d));
  ASSERT_TRUE(db().saveScore(d, {"Ann", "Oslo", "NO", 500, "", 5}));
  EXPECT_FALSE(db().deviceBackup(d)) << "an empty first backup is no backup";
  ASSERT_TRUE(db().saveScore(d, {"Ann", "Oslo", "NO", 600, "eyJ9", 6}));
  // This post carries new details and an empty backup, so the checks below can tell the two apart:
  // "Ann B" and 700 must be stored while "eyJ9" stays.
  ASSERT_TRUE(db().saveScore(d, {"Ann B", "Rome", "IT", 700, "", 7}));
  EXPECT_EQ(db().deviceBackup(d).value_or(""), "eyJ9");
  auto entry = db().findScore(d);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, "Ann B");
  EXPECT_EQ(entry->city, "Rome");
  EXPECT_EQ(entry->country, "IT");
  EXPECT_DOUBLE_EQ(entry->score, 700);
  EXPECT_EQ(entry->postedAt, 7);
  EXPECT_EQ(entry->alias, "a");
  auto byAlias = db().findScoreByAlias("a");
  ASSERT_TRUE(byAlias);
  EXPECT_EQ(byAlias->device, d);
}

TEST_P(StoreSuite, ABareScorePostKeepsTheStoredDetailsAndBackup) {
  DeviceId d = *db().addDevice("orvane", "k", "a", 1);
  // The trailing true marks the post as bare: only its score and time count. On a device without
  // an entry it still creates one, with empty details.
  store::ScoreUpdate bare{"", "", "", 300, "", 3, true};
  ASSERT_TRUE(db().saveScore(d, bare));
  auto first = db().findScore(d);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name + first->city + first->country, "") << "no details to keep yet";
  EXPECT_DOUBLE_EQ(first->score, 300);
  ASSERT_TRUE(db().saveScore(d, {"Ann", "Oslo", "NO", 500, "eyJ9", 5}));
  bare.score = 800;
  bare.postedAt = 8;
  // A non-empty name shows that the flag decides, not the emptiness of the fields: the stored
  // "Ann" has to win over it.
  bare.name = "ignored";
  ASSERT_TRUE(db().saveScore(d, bare));
  auto entry = db().findScore(d);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, "Ann");
  EXPECT_EQ(entry->city, "Oslo");
  EXPECT_EQ(entry->country, "NO");
  EXPECT_DOUBLE_EQ(entry->score, 800);
  EXPECT_EQ(entry->postedAt, 8);
  EXPECT_EQ(db().deviceBackup(d).value_or(""), "eyJ9");
}

TEST_P(StoreSuite, AllScoresListsOneGame) {
  DeviceId a = *db().addDevice("orvane", "k1", "a1", 1);
  DeviceId b = *db().addDevice("orvane", "k2", "a2", 1);
  DeviceId c = *db().addDevice("other", "k3", "a3", 1);
  // The score is taken from the device id, so the rows differ. The device of "other" is saved in
  // the same way and must be missing from the list below.
  for (DeviceId d : {a, b, c}) ASSERT_TRUE(db().saveScore(d, {"n", "c", "k", double(d), "", 1}));
  auto rows = db().allScores("orvane");
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& row : rows) EXPECT_EQ(row.game, "orvane");
}

// A saved backup can't be reached through the account until its device is linked, and the link
// holds for one game only. After the second link "TWO=" wins, having both the higher score and the
// later time.
TEST_P(StoreSuite, AccountBackupFollowsTheLinkedDevice) {
  AccountId acc = makeAccount(db(), "ann", "p1");
  DeviceId d1 = *db().addDevice("orvane", "k1", "a1", 1);
  DeviceId d2 = *db().addDevice("orvane", "k2", "a2", 1);
  ASSERT_TRUE(db().saveScore(d1, {"n", "c", "k", 1, "ONE=", 1}));
  ASSERT_TRUE(db().saveScore(d2, {"n", "c", "k", 2, "TWO=", 2}));
  EXPECT_FALSE(db().accountBackup(acc, "orvane"));
  ASSERT_TRUE(db().linkBackup(acc, "orvane", d1));
  EXPECT_EQ(db().accountBackup(acc, "orvane").value_or(""), "ONE=");
  ASSERT_TRUE(db().linkBackup(acc, "orvane", d2));
  EXPECT_EQ(db().accountBackup(acc, "orvane").value_or(""), "TWO=");
  EXPECT_FALSE(db().accountBackup(acc, "other"));
}

// The restore picks the highest score among the five devices that backed up last, with one backup
// per device. Both rules matter: by time alone a fresh device would hide old progress, and by
// score alone an old device would win forever.
TEST_P(StoreSuite, ARestoreTakesTheBestOfTheLatestDeviceBackups) {
  AccountId acc = makeAccount(db(), "ann", "p1");
  std::vector<DeviceId> devices;
  for (int d = 0; d < 7; ++d) {
    devices.push_back(*db().addDevice("orvane", "k" + std::to_string(d), "a" + std::to_string(d), 1));
  }
  // Saves first and links second, so the link is made when the device's newest backup is already
  // stored. The asserts in here return from the lambda only, not from the test.
  auto backUp = [&](int d, double score, const char* data, std::int64_t at) {
    ASSERT_TRUE(db().saveScore(devices[d], {"n", "c", "k", score, data, at}));
    ASSERT_TRUE(db().linkBackup(acc, "orvane", devices[d]));
  };
  backUp(0, 50000, "OLD=", 10);
  // Device 1 is newer (20 against 10) but has 1000 points against 50000, so the answer below is
  // still device 0's backup.
  backUp(1, 1000, "NEW=", 20);  // a new device backs up its fresh progress before restoring
  EXPECT_EQ(db().accountBackup(acc, "orvane").value_or(""), "OLD=") << "the old device's progress stays restorable";
  backUp(1, 60000, "MORE", 30);
  EXPECT_EQ(db().accountBackup(acc, "orvane").value_or(""), "MORE") << "until the new device has more";
  backUp(1, 60000, "SAME", 40);
  EXPECT_EQ(db().accountBackup(acc, "orvane").value_or(""), "SAME")
      << "a device's latest backup replaces its earlier one";
  // Devices 2 to 6 back up at times 52 to 56. They are now the five latest and push out device 1
  // (time 40) and device 0 (time 10), so 100 points win although 60000 and 50000 were stored.
  for (int d = 2; d < 7; ++d) backUp(d, 100, "FEW=", 50 + d);
  EXPECT_EQ(db().accountBackup(acc, "orvane").value_or(""), "FEW=") << "only the five latest devices count";
}

// User names and emails are compared without regard to case, but the spelling given at creation is
// what comes back. The refused creations must leave nothing behind that changes the later lookups.
TEST_P(StoreSuite, UserNamesAreUniqueIgnoringCase) {
  AccountId id = makeAccount(db(), "Ann", "p1", "Ann@Example.org");
  EXPECT_FALSE(db().createAccount({"ann", "h", "x@example.org", "n", "p2", 1}));
  EXPECT_FALSE(db().createAccount({"bob", "h", "x@example.org", "n", "p1", 1})) << "alias taken";
  auto found = db().findAccountByUid("ANN");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, id);
  EXPECT_EQ(found->uid, "Ann");
  EXPECT_EQ(found->passwordHash, "hash-Ann");
  EXPECT_EQ(found->coins, 0);
  auto byEmail = db().findAccountsByEmail("ann@example.ORG");
  ASSERT_EQ(byEmail.size(), 1u);
  EXPECT_EQ(byEmail[0].id, id);
  EXPECT_EQ(db().findAccountByAlias("p1").value_or(Account{}).id, id);
  // A longer name that starts with an existing one must not match, so the comparison covers the
  // whole name.
  EXPECT_FALSE(db().findAccountByUid("Anna"));
  EXPECT_FALSE(db().findAccount(id + 1000));
}

// An empty password hash in a profile update means "keep the current one", and the account's
// tokens stay valid. A new hash, through updateProfile or setPassword, ends the tokens issued
// before it.
TEST_P(StoreSuite, ProfileUpdateKeepsPasswordWhenEmptyAndRevokesOnChange) {
  AccountId id = makeAccount(db(), "ann", "p1");
  ASSERT_TRUE(db().addToken("t1", {id, 10, 1000}));
  ASSERT_TRUE(db().updateProfile(id, {"Ann", "new@example.org", "Oslo", "NO", ""}));
  auto a = db().findAccount(id);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->passwordHash, "hash-ann");
  EXPECT_EQ(a->city, "Oslo");
  EXPECT_EQ(a->country, "NO");
  EXPECT_EQ(a->email, "new@example.org");
  EXPECT_TRUE(db().findToken("t1", 20)) << "keeping the password keeps the tokens";

  ASSERT_TRUE(db().updateProfile(id, {"Ann", "new@example.org", "Oslo", "NO", "hash-new"}));
  EXPECT_EQ(db().findAccount(id)->passwordHash, "hash-new");
  EXPECT_FALSE(db().findToken("t1", 20));

  // A fresh token is needed because the change above ended t1. It is valid until 1000, so its
  // absence at time 40 can only come from setPassword.
  ASSERT_TRUE(db().addToken("t2", {id, 30, 1000}));
  ASSERT_TRUE(db().setPassword(id, "hash-reset"));
  EXPECT_EQ(db().findAccount(id)->passwordHash, "hash-reset");
  EXPECT_FALSE(db().findToken("t2", 40));
  // Updates to an account that doesn't exist must report failure, not succeed without changing a
  // row.
  EXPECT_FALSE(db().updateProfile(id + 1000, {"x", "y", "z", "w", ""}));
  EXPECT_FALSE(db().setPassword(id + 1000, "h"));
}

TEST_P(StoreSuite, TokensExpireAndRevoke) {
  AccountId ann = makeAccount(db(), "ann", "p1");
  AccountId bob = makeAccount(db(), "bob", "p2");
  ASSERT_TRUE(db().addToken("ta", {ann, 10, 100}));
  ASSERT_TRUE(db().addToken("tb", {bob, 10, 100}));
  auto t = db().findToken("ta", 99);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->account, ann);
  EXPECT_EQ(t->issuedAt, 10);
  EXPECT_EQ(t->expiresAt, 100);
  // The expiry time itself is already too late: a token with expiresAt 100 is found at 99 and not
  // at 100.
  EXPECT_FALSE(db().findToken("ta", 100));
  ASSERT_TRUE(db().revokeTokens(ann));
  // Time 50 lies well before the expiry, so only the revocation can explain the miss.
  EXPECT_FALSE(db().findToken("ta", 50));
  EXPECT_TRUE(db().findToken("tb", 50)) << "revoking one account leaves the others";
  EXPECT_FALSE(db().addToken("tb", {ann, 10, 100})) << "a token hash is unique";
}

// A change that would take the balance below zero is refused as a whole, answers the unchanged
// balance and writes no audit row. Reaching exactly zero is allowed.
TEST_P(StoreSuite, CoinsNeverGoNegativeAndEveryChangeIsAudited) {
  AccountId id = makeAccount(db(), "ann", "p1");
  struct Case {
    std::int64_t delta;
    CoinOutcome outcome;
    std::int64_t balance;
  };
  // The cases run in order on one account, each starting from the balance the one before left: 5,
  // then 2, then 3 can't be taken from 2, then 2 can, which leaves 0.
  const Case cases[] = {
      {5, CoinOutcome::ok, 5},  {-3, CoinOutcome::ok, 2},           {-3, CoinOutcome::insufficient, 2},
      {-2, CoinOutcome::ok, 0}, {-1, CoinOutcome::insufficient, 0}, {99, CoinOutcome::ok, 99},
  };
  std::int64_t applied = 0;
  for (const auto& c : cases) {
    auto change = db().changeCoins(id, coinOp(c.delta, 50));
    EXPECT_EQ(change.outcome, c.outcome) << "delta " << c.delta;
    EXPECT_EQ(change.balance, c.balance) << "delta " << c.delta;
    if (c.outcome == CoinOutcome::ok) ++applied;
  }
  EXPECT_EQ(db().findAccount(id)->coins, 99);
  auto audit = db().coinAudit(id);
  ASSERT_EQ(audit.size(), static_cast<std::size_t>(applied));
  // The audit lists the oldest change first. Its second row is the -3 that left 2, and the refused
  // -3 after it has no row.
  EXPECT_EQ(audit[0].delta, 5);
  EXPECT_EQ(audit[1].balanceAfter, 2);
  EXPECT_EQ(audit.back().balanceAfter, 99);
  EXPECT_EQ(audit.back().reason, "test");
  EXPECT_EQ(db().changeCoins(id + 1000, coinOp(1, 50)).outcome, CoinOutcome::noAccount);
  auto coins = db().allCoins();
  // Just one row: the change to the unknown account above must not have created an entry.
  ASSERT_EQ(coins.size(), 1u);
  EXPECT_EQ(coins[0].coins, 99);
  EXPECT_EQ(coins[0].alias, "p1");
}

// An operation id makes a change safe to send again: the second call changes nothing and answers
// the balance recorded with the first, even if the account has moved on since. Ids belong to one
// account, and an empty id switches the check off.
TEST_P(StoreSuite, AnOperationIdIsAppliedOnceAndAReplayAnswersTheFirstBalance) {
  AccountId ann = makeAccount(db(), "ann", "p1");
  AccountId bob = makeAccount(db(), "bob", "p2", "b@example.org");
  const std::string a(32, 'a'), b(32, 'b'), c(32, 'c'), d(32, 'd');
  struct Case {
    AccountId account;
    std::int64_t delta;
    std::string opid;
    CoinOutcome outcome;
    std::int64_t balance;  // answered
    bool replayed;
  };
  const Case cases[] = {
      {ann, 5, a, CoinOutcome::ok, 5, false},
      {ann, 5, a, CoinOutcome::ok, 5, true},  // re-sent: not applied again
      {ann, -2, b, CoinOutcome::ok, 3, false},
      {ann, 5, a, CoinOutcome::ok, 5, true},   // still the balance recorded after the first
      {bob, 5, a, CoinOutcome::ok, 5, false},  // ids are per account
      {ann, -10, c, CoinOutcome::insufficient, 3, false},
      {ann, 20, d, CoinOutcome::ok, 23, false},
      {ann, -10, c, CoinOutcome::ok, 13, false},  // a refusal was not recorded: evaluated afresh
      {ann, 1, "", CoinOutcome::ok, 14, false},   // no id: applied every time
      {ann, 1, "", CoinOutcome::ok, 15, false},
  };
  for (const auto& k : cases) {
    auto change = db().changeCoins(k.account, coinOp(k.delta, 50, k.opid));
    EXPECT_EQ(change.outcome, k.outcome) << k.delta << " " << k.opid;
    EXPECT_EQ(change.balance, k.balance) << k.delta << " " << k.opid;
    EXPECT_EQ(change.replayed, k.replayed) << k.delta << " " << k.opid;
  }
  EXPECT_EQ(db().findAccount(ann)->coins, 15);
  auto audit = db().coinAudit(ann);
  // Six rows for ann: +5, -2, +20, -10 and the two +1 without an id. Replays and the refusal add
  // none, which puts the operation with id c at index 3.
  ASSERT_EQ(audit.size(), 6u);
  EXPECT_EQ(audit[0].opid, a);
  EXPECT_EQ(audit[0].balanceAfter, 5);
  EXPECT_EQ(audit[3].opid, c);
  EXPECT_EQ(audit[5].opid, "");
  // The answer is 5 although the balance is 15 by now, so the recorded result itself has to be
  // kept in storage, not just the fact that the id was used.
  EXPECT_EQ(reopen().changeCoins(ann, coinOp(5, 60, a)).balance, 5) << "the ids survive a restart";
}

TEST_P(StoreSuite, OneOperationIdSentFromManyThreadsIsAppliedOnce) {
  AccountId id = makeAccount(db(), "ann", "p1");
  const std::string opid(32, 'e');
  std::atomic<int> applied{0}, replayed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      auto change = db().changeCoins(id, coinOp(7, 50, opid));
      // Only an ok answer with balance 7 is counted, so an error or a doubled 14 would leave the
      // two counters short of eight.
      if (change.outcome == CoinOutcome::ok && change.balance == 7) ++(change.replayed ? replayed : applied);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(applied.load(), 1);
  EXPECT_EQ(replayed.load(), 7);
  EXPECT_EQ(db().findAccount(id)->coins, 7);
  EXPECT_EQ(db().coinAudit(id).size(), 1u);
}

// addCap limits the coins added since addedSince, here the start of the day. The sum counts
// additions only, so spending doesn't make room for more, and a replayed id is answered before the
// cap applies.
TEST_P(StoreSuite, CoinsAddedADayAreCapped) {
  AccountId id = makeAccount(db(), "ann", "p1");
  const std::int64_t day = 86400 * 100;
  struct Case {
    std::int64_t delta;
    std::int64_t at;
    std::string opid;
    CoinOutcome outcome;
    std::int64_t balance;
  };
  // Worked through with a cap of 10: 6 fits, 5 more would make 11, 4 more makes exactly 10. After
  // the take of 3 the balance is 7, yet 1 more is still refused. The replay answers its recorded
  // 10 while the balance stays 7, so the next day's 5 gives 12.
  const Case cases[] = {
      {6, day + 10, "", CoinOutcome::ok, 6},
      {5, day + 20, "", CoinOutcome::limit, 6},  // 11 > 10
      {4, day + 30, std::string(32, '1'), CoinOutcome::ok, 10},
      {-3, day + 40, "", CoinOutcome::ok, 7},                    // taking is never capped
      {1, day + 50, "", CoinOutcome::limit, 7},                  // a take does not give the allowance back
      {4, day + 60, std::string(32, '1'), CoinOutcome::ok, 10},  // a replay past the cap answers its first result
      {5, day + 86400, "", CoinOutcome::ok, 12},                 // a new day
  };
  for (const auto& k : cases) {
    // Rounds down to a multiple of 86400 seconds: 8640010 becomes 8640000. The last case falls on
    // the next multiple, so its sum starts from zero.
    std::int64_t dayStart = k.at - k.at % 86400;
    auto change = db().changeCoins(id, coinOp(k.delta, k.at, k.opid, 10, dayStart));
    EXPECT_EQ(change.outcome, k.outcome) << k.delta << " at " << k.at;
    EXPECT_EQ(change.balance, k.balance) << k.delta << " at " << k.at;
  }
  EXPECT_EQ(db().coinAudit(id).size(), 4u) << "refusals leave no audit row";
}

// An account is listed when the coins added in one day or the number of linked devices reach the
// given limit. The accounts separate the two reasons: "busy" has the coins, "travels" the devices,
// and "spread" has the same total as "busy" over two days.
TEST_P(StoreSuite, UnusualAccountsAreThoseWithABusyCoinDayOrManyDevices) {
  AccountId busy = makeAccount(db(), "busy", "p1");
  AccountId spread = makeAccount(db(), "spread", "p2");
  AccountId travels = makeAccount(db(), "travels", "p3");
  makeAccount(db(), "quiet", "p4");
  const std::int64_t day = 86400 * 200;
  for (std::int64_t at : {day + 1, day + 2}) ASSERT_EQ(db().changeCoins(busy, coinOp(6, at)).outcome, CoinOutcome::ok);
  for (std::int64_t at : {day + 1, day + 86401})
    ASSERT_EQ(db().changeCoins(spread, coinOp(6, at)).outcome, CoinOutcome::ok);
  for (int d = 0; d < 3; ++d) {
    DeviceId device = *db().addDevice("orvane", "k" + std::to_string(d), "a" + std::to_string(d), 1);
    ASSERT_TRUE(db().linkBackup(travels, "orvane", device));
    ASSERT_TRUE(db().linkBackup(travels, "orvane", device)) << "linking one device again counts once";
  }
  // Both limits are inclusive: busy added 6 + 6 = 12 in one day and travels has 3 devices. Spread
  // reaches only 6 a day and stays out.
  auto rows = db().unusualAccounts(0, 12, 3);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].account, busy);
  EXPECT_EQ(rows[0].uid, "busy");
  EXPECT_EQ(rows[0].alias, "p1");
  EXPECT_EQ(rows[0].coins, 12);
  EXPECT_EQ(rows[0].mostAddedInADay, 12);
  EXPECT_EQ(rows[1].account, travels);
  EXPECT_EQ(rows[1].devices, 3);
  // The window now starts after busy's day. Spread's second 6 falls inside it but is below 12. The
  // device count doesn't depend on the window, so travels stays.
  auto later = db().unusualAccounts(day + 86400, 12, 3);
  ASSERT_EQ(later.size(), 1u) << "only days since the start of the window count";
  EXPECT_EQ(later[0].account, travels);
  // With the device limit out of reach travels drops out, leaving busy with 12 and spread with 6.
  EXPECT_EQ(db().unusualAccounts(0, 6, 100).size(), 2u) << "6 a day for the spread account";
}

TEST_P(StoreSuite, MessagesPageNewestFirstPerGameAndType) {
  AccountId id = makeAccount(db(), "ann", "p1");
  // The index doubles as the posting time, so "forum 14" is the newest and has to come first.
  for (int i = 0; i < 15; ++i) {
    ASSERT_TRUE(db().addMessage({"orvane", 1, 0, id, "Ann", "forum " + std::to_string(i), i}));
  }
  ASSERT_TRUE(db().addMessage({"orvane", 2, 0, id, "Ann", "feedback", 20}));
  ASSERT_TRUE(db().addMessage({"other", 1, 0, id, "Ann", "elsewhere", 21}));
  auto first = db().listMessages("orvane", 1, 0, 10);
  ASSERT_EQ(first.size(), 10u);
  EXPECT_EQ(first[0].text, "forum 14");
  // The post carried no alias: it comes from the account that wrote the message.
  EXPECT_EQ(first[0].alias, "p1");
  EXPECT_EQ(first[0].name, "Ann");
  auto second = db().listMessages("orvane", 1, 10, 10);
  // An offset of 10 in 15 messages leaves 5, ending with the oldest. An offset of 15 is past the
  // end and gives an empty page, not an error.
  ASSERT_EQ(second.size(), 5u);
  EXPECT_EQ(second.back().text, "forum 0");
  EXPECT_TRUE(db().listMessages("orvane", 1, 15, 10).empty());
  auto feedback = db().listMessages("orvane", 2, 0, 10);
  ASSERT_EQ(feedback.size(), 1u);
  EXPECT_EQ(feedback[0].text, "feedback");
}

// Builds a reset link together with the mail that carries it, since addResets takes both in one
// call. Only the body varies, so a case can tell the mails apart.
ResetLink link(const std::string& hash, AccountId account, std::int64_t expires, const std::string& body) {
  return {hash, account, expires, {0, "a@example.org", "Reset", body, 10}};
}

TEST_P(StoreSuite, ResetTokensWorkOnceExpireAndANewOneEndsTheOlder) {
  AccountId id = makeAccount(db(), "ann", "p1");
  AccountId other = makeAccount(db(), "ann2", "p2");
  ASSERT_TRUE(db().addResets(10, {link("r1", id, 100, "link r1"), link("o1", other, 100, "link o1")}));
  ASSERT_TRUE(db().addResets(11, {link("r2", id, 100, "link r2")}));
  ASSERT_TRUE(db().addResets(12, {})) << "a request for an unknown address";
  // At time 50 r1 hasn't expired (100), so only the newer link for the same account can have ended
  // it.
  EXPECT_FALSE(db().consumeReset("r1", 50)) << "a newer link ended it";
  EXPECT_FALSE(db().consumeReset("r2", 100)) << "expired";
  // The refused try at 100 must not use the link up: it still works at 99, and only this success
  // spends it.
  EXPECT_EQ(db().consumeReset("r2", 99).value_or(0), id);
  EXPECT_FALSE(db().consumeReset("r2", 99)) << "used";
  EXPECT_EQ(db().consumeReset("o1", 99).value_or(0), other) << "another account's link lives on";
  EXPECT_FALSE(db().consumeReset("nope", 1));
  auto mails = db().outbox();
  // One mail for each link, r1's included: ending or using a link doesn't take its mail out of the
  // outbox.
  ASSERT_EQ(mails.size(), 3u);
  EXPECT_EQ(mails[0].recipient, "a@example.org");
  EXPECT_EQ(mails[0].body, "link r1");
  ASSERT_TRUE(db().removeOutboxMail(mails[0].id));
  EXPECT_FALSE(db().removeOutboxMail(mails[0].id));
  EXPECT_EQ(db().outbox().size(), 2u);
}

TEST_P(StoreSuite, TheStoreIdIsMadeOnceAndKept) {
  std::string id = db().storeId();
  EXPECT_EQ(id.size(), 32u) << id;
  EXPECT_EQ(reopen().storeId(), id);
}

TEST_P(StoreSuite, EverythingSurvivesAReopen) {
  AccountId id = makeAccount(db(), "ann", "p1");
  DeviceId d = *db().addDevice("orvane", "k", "a", 1);
  ASSERT_TRUE(db().saveScore(d, {"n", "c", "k", 42.5, "QUJD", 3}));
  ASSERT_TRUE(db().linkBackup(id, "orvane", d));
  ASSERT_TRUE(db().addToken("t", {id, 1, 100}));
  ASSERT_EQ(db().changeCoins(id, coinOp(7, 1)).outcome, CoinOutcome::ok);
  ASSERT_TRUE(db().addMessage({"orvane", 1, 0, id, "Ann", "hello", 2}));
  // reopen() destroys the old store first, so references to it are dead from here on. The data has
  // to come from the storage, not from memory.
  Store& again = reopen();
  EXPECT_TRUE(again.findDevice("k"));
  EXPECT_DOUBLE_EQ(again.findScore(d).value_or(ScoreEntry{}).score, 42.5);
  EXPECT_EQ(again.accountBackup(id, "orvane").value_or(""), "QUJD");
  EXPECT_TRUE(again.findToken("t", 5));
  EXPECT_EQ(again.findAccount(id).value_or(Account{}).coins, 7);
  EXPECT_EQ(again.listMessages("orvane", 1, 0, 10).size(), 1u);
}

TEST_P(StoreSuite, ConcurrentWritesFromManyThreadsAllLand) {
  constexpr int kThreads = 8;
  constexpr int kWrites = 60;
  std::vector<DeviceId> devices;
  for (int t = 0; t < kThreads; ++t) {
    devices.push_back(*db().addDevice("orvane", "key" + std::to_string(t), "alias" + std::to_string(t), 1));
  }
  AccountId account = makeAccount(db(), "ann", "p1");
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it while the threads run. Each
    // thread writes to its own device, so the order of its scores is known. Failures are counted
    // and checked after the join.
    threads.emplace_back([&, t] {
      for (int i = 1; i <= kWrites; ++i) {
        // Every seventh write carries a backup, the last at i = 56. Writes 57 to 60 have an empty
        // one, so the check after the reopen also shows that they didn't erase it.
        if (!db().saveScore(devices[t], {"n", "c", "k", double(t * 1000 + i), i % 7 == 0 ? "QUJD" : "", i})) ++failures;
        // Other writes and reads interleave with the score writes.
        if (i % 10 == 0 && !db().addToken("t" + std::to_string(t) + "-" + std::to_string(i), {account, 1, 100}))
          ++failures;
        if (i % 5 == 0 && !db().findScore(devices[t])) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  Store& again = reopen();
  for (int t = 0; t < kThreads; ++t) {
    auto entry = again.findScore(devices[t]);
    ASSERT_TRUE(entry);
    // Thread 3, for example, must end at 3 * 1000 + 60 = 3060. A lower value would mean a lost or
    // reordered write.
    EXPECT_DOUBLE_EQ(entry->score, t * 1000 + kWrites) << "the last write of thread " << t;
    EXPECT_EQ(again.deviceBackup(devices[t]).value_or(""), "QUJD");
    EXPECT_TRUE(again.findToken("t" + std::to_string(t) + "-60", 50));
  }
}

TEST_P(StoreSuite, TextIsStoredVerbatimNeverInterpreted) {
  // Holds a quote that would close an SQL string, a statement, a comment marker, a double quote, a
  // backslash and a two-byte UTF-8 letter. It must come back byte for byte as user name and
  // message text, and still work as a search key.
  const std::string nasty = "x'); DROP TABLE accounts; -- \"\\ \xc3\xa9";
  AccountId id = makeAccount(db(), nasty, "p1");
  EXPECT_EQ(db().findAccount(id).value_or(Account{}).uid, nasty);
  ASSERT_TRUE(db().addMessage({"orvane", 1, 0, id, nasty, nasty, 1}));
  EXPECT_EQ(db().listMessages("orvane", 1, 0, 1).at(0).text, nasty);
  EXPECT_TRUE(db().findAccountByUid(nasty));
}

}  // namespace
}  // namespace ornaly::testing

#pragma once
// The storage every endpoint uses. A backend keeps accounts, login tokens,
// device keys, leaderboard entries with their backups, coin balances with an
// audit trail, forum and feedback messages and the password-reset outbox.
//
// Conventions shared by every backend:
// - Secrets never reach the store in the clear: tokens, device keys and reset
//   tokens arrive as hashes (hex text), passwords as Argon2id hash strings.
// - Times are Unix seconds, passed in by the caller (so tests control them).
// - Every write is atomic and durable when it returns.
// - A call the backend could not carry out (closed or damaged database, I/O
//   error, lost server) throws Unavailable and leaves the stored data as it
//   was. false / nullopt are answers only: not found, already taken.
// - Thread-safe: the server calls one Store from all its threads at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ornaly::store {

class Unavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the operator's metrics show of a backend.
struct StoreStats {
  std::int64_t walBytes = -1;     // size of SQLite's write-ahead log; -1 where there is none
  std::uint64_t checkpoints = 0;  // checkpoints run since start
  std::uint64_t checkpointFailures = 0;
};

using AccountId = std::int64_t;
using DeviceId = std::int64_t;

struct Device {
  DeviceId id = 0;
  std::string game;
  std::string alias;  // public name of this device's leaderboard entry
};

// What a backup/score request writes for a device.
struct ScoreUpdate {
  std::string name;
  std::string city;
  std::string country;
  double score = 0;
  std::string data;  // base64 backup blob; empty keeps the stored one
  std::int64_t postedAt = 0;
  bool keepDetails = false;  // a stored entry keeps its name, city and country (a bare score post)
};

// A device's leaderboard entry; alias identifies it in public lists.
struct ScoreEntry {
  DeviceId device = 0;
  std::string game;
  std::string alias;
  std::string name;
  std::string city;
  std::string country;
  double score = 0;
  std::int64_t postedAt = 0;
};

struct NewAccount {
  std::string uid;           // user name, unique (compared case-insensitively)
  std::string passwordHash;  // Argon2id hash string
  std::string email;
  std::string name;
  std::string alias;  // public name in lists, unique
  std::int64_t createdAt = 0;
};

struct Account {
  AccountId id = 0;
  std::string uid;
  std::string passwordHash;
  std::string email;
  std::string name;
  std::string city;
  std::string country;
  std::string alias;
  std::int64_t coins = 0;
  std::int64_t createdAt = 0;
};

// Profile fields an update writes; passwordHash empty keeps the password.
struct ProfileUpdate {
  std::string name;
  std::string email;
  std::string city;
  std::string country;
  std::string passwordHash;
};

struct Token {
  AccountId account = 0;
  std::int64_t issuedAt = 0;
  std::int64_t expiresAt = 0;
};

enum class CoinOutcome { ok, insufficient, noAccount, limit, failed };

// One coin change. An operation with an opid is applied at most once per
// account: a second call with the same opid changes nothing and answers the
// balance recorded after the first (outcome ok, replayed set), whatever the
// cap or the balance say now.
struct CoinOperation {
  std::int64_t delta = 0;  // negative takes coins
  std::string reason;
  std::int64_t at = 0;
  std::string opid;  // empty: an operation of an older game, applied every time
  // When addCap > 0, a positive delta that would bring the coins added since
  // addedSince (this and every earlier positive change) above addCap is
  // refused with outcome limit.
  std::int64_t addCap = 0;
  std::int64_t addedSince = 0;
};

struct CoinChange {
  CoinOutcome outcome = CoinOutcome::failed;
  std::int64_t balance = 0;  // balance after the change (or unchanged balance)
  bool replayed = false;     // the opid had been applied before
};

struct CoinAudit {
  AccountId account = 0;
  std::int64_t delta = 0;
  std::int64_t balanceAfter = 0;
  std::string reason;
  std::int64_t at = 0;
  std::string opid;
};

// An account the operator may want to look at (see unusualAccounts).
struct AccountActivity {
  AccountId account = 0;
  std::string uid;
  std::string alias;
  std::int64_t coins = 0;
  std::int64_t mostAddedInADay = 0;  // coins added on its busiest UTC day in the window
  std::int64_t devices = 0;          // devices whose backups were ever linked to it
};

// A coin balance as the richest list shows it.
struct CoinEntry {
  AccountId account = 0;
  std::string alias;
  std::string name;
  std::string city;
  std::string country;
  std::int64_t coins = 0;
};

struct NewMessage {
  std::string game;
  int type = 1;  // 1 forum, 2 feedback to support
  std::int64_t thid = 0;
  AccountId account = 0;
  std::string name;  // poster's display name at posting time
  std::string text;
  std::int64_t postedAt = 0;
};

struct Message {
  std::int64_t id = 0;
  std::string game;
  int type = 1;
  std::int64_t thid = 0;
  AccountId account = 0;
  std::string alias;  // poster's public alias
  std::string name;
  std::string text;
  std::int64_t postedAt = 0;
};

struct OutboxMail {
  std::int64_t id = 0;
  std::string recipient;
  std::string subject;
  std::string body;
  std::int64_t createdAt = 0;
};

// One password-reset link: the account it resets and the mail that carries it.
struct ResetLink {
  std::string tokenHash;
  AccountId account = 0;
  std::int64_t expiresAt = 0;
  OutboxMail mail;
};

class Store {
 public:
  virtual ~Store() = default;

  // True when the backend answers a read of its own records right now (for
  // /health); never throws.
  virtual bool probe() = 0;
  virtual StoreStats stats() = 0;
  // A random id made when the store was created; the data folder is stamped
  // with it, so a store replaced by an empty one is noticed.
  virtual std::string storeId() = 0;

  // Devices. keyHash is the hash of the device key handed to the client.
  virtual std::optional<DeviceId> addDevice(std::string_view game, std::string_view keyHash, std::string_view alias,
                                            std::int64_t now) = 0;
  virtual std::optional<Device> findDevice(std::string_view keyHash) = 0;

  // Leaderboard entry and backup of a device (upsert). An empty data keeps
  // the stored backup.
  virtual bool saveScore(DeviceId device, const ScoreUpdate& update) = 0;
  virtual std::optional<ScoreEntry> findScore(DeviceId device) = 0;
  virtual std::optional<ScoreEntry> findScoreByAlias(std::string_view alias) = 0;
  // Every entry of a game, to rebuild the rank index at start.
  virtual std::vector<ScoreEntry> allScores(std::string_view game) = 0;
  // The stored backup blob; nullopt when there is none (or it is empty).
  virtual std::optional<std::string> deviceBackup(DeviceId device) = 0;

  // Attaches a device's backup to an account for one game; every device ever
  // attached is remembered. accountBackup answers, of the latest backups of
  // the account's five most recently backed-up devices, the one with the
  // highest score (the newest of equal ones): a new device that backs up
  // before it restores cannot bury the progress of the old one.
  virtual bool linkBackup(AccountId account, std::string_view game, DeviceId device) = 0;
  virtual std::optional<std::string> accountBackup(AccountId account, std::string_view game) = 0;

  // Accounts. createAccount answers nullopt when the uid (case-insensitive)
  // or the alias is taken.
  virtual std::optional<AccountId> createAccount(const NewAccount& account) = 0;
  virtual std::optional<Account> findAccount(AccountId id) = 0;
  virtual std::optional<Account> findAccountByUid(std::string_view uid) = 0;
  // Every account with this e-mail address (case-insensitive), oldest first:
  // addresses are not unique, and each account recovers on its own.
  virtual std::vector<Account> findAccountsByEmail(std::string_view email) = 0;
  virtual std::optional<Account> findAccountByAlias(std::string_view alias) = 0;
  // Writes the profile; a new password hash also revokes every token of the
  // account in the same transaction.
  virtual bool updateProfile(AccountId id, const ProfileUpdate& update) = 0;
  // Replaces the password hash and revokes every token, in one transaction.
  virtual bool setPassword(AccountId id, std::string_view passwordHash) = 0;

  // Login tokens (hashed). findToken answers only live tokens: not revoked
  // and expiresAt > now.
  virtual bool addToken(std::string_view tokenHash, const Token& token) = 0;
  virtual std::optional<Token> findToken(std::string_view tokenHash, std::int64_t now) = 0;
  virtual bool revokeTokens(AccountId account) = 0;

  // Coins: adds the operation's delta atomically; never lets the balance go
  // below zero (answers insufficient and changes nothing). Each applied change
  // writes one audit row (with its opid) in the same transaction.
  virtual CoinChange changeCoins(AccountId account, const CoinOperation& operation) = 0;
  virtual std::vector<CoinAudit> coinAudit(AccountId account) = 0;
  virtual std::vector<CoinEntry> allCoins() = 0;
  // Accounts that had coins added on a UTC day since `since` for a total of at
  // least addedAtLeast, or that were linked to at least devicesAtLeast devices.
  virtual std::vector<AccountActivity> unusualAccounts(std::int64_t since, std::int64_t addedAtLeast,
                                                       std::int64_t devicesAtLeast) = 0;

  // Messages; listMessages pages newest first.
  virtual std::optional<std::int64_t> addMessage(const NewMessage& message) = 0;
  virtual std::vector<Message> listMessages(std::string_view game, int type, std::int64_t index, int count) = 0;

  // Password reset. addResets records one request in one transaction: the
  // request itself (with or without links, so an unknown address costs what a
  // known one does), and for each link its hashed one-time token and its mail
  // for the operator's mailer, after the account's earlier live links stop
  // working. consumeReset answers the account of a live, unused token and
  // marks it used; it never succeeds twice.
  virtual bool addResets(std::int64_t at, const std::vector<ResetLink>& links) = 0;
  virtual std::optional<AccountId> consumeReset(std::string_view tokenHash, std::int64_t now) = 0;
  virtual std::vector<OutboxMail> outbox() = 0;
  virtual bool removeOutboxMail(std::int64_t id) = 0;
};

// The store, for a cache to ask for only when it misses (the asking may throw
// where the store must not be waited on).
using StoreOf = std::function<Store&()>;

}  // namespace ornaly::store

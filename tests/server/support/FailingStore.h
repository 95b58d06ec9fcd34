#pragma once
// A store that fails on purpose, for the fault tests: it passes every call to
// a real store, except that once armed the Nth call from then on (or every call
// from the Nth on) throws store::Unavailable without reaching the real store,
// as a backend that lost its disk or its server would. It can also hold every
// score write until released, as a commit waiting on a slow disk does.
#include "server/store/Store.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace ornaly::testing {

class FailingStore final : public store::Store {
 public:
  explicit FailingStore(std::unique_ptr<store::Store> inner) : inner_(std::move(inner)) {}

  // Fails the nth call from now (1 is the next one); with `andAfter` every
  // later call too.
  void failCall(int nth, bool andAfter = false) {
    tripped_ = false;
    andAfter_ = andAfter;
    countdown_ = nth;
  }
  void failEverything() { failCall(1, true); }
  void heal() {
    countdown_ = 0;
    andAfter_ = false;
  }
  // Whether an armed failure has been thrown since failCall.
  bool tripped() const { return tripped_; }

  // Score writes wait from holdScores() until releaseScores().
  void holdScores() {
    std::lock_guard lock(holdMutex_);
    holding_ = true;
  }
  void releaseScores() {
    {
      std::lock_guard lock(holdMutex_);
      holding_ = false;
    }
    released_.notify_all();
  }
  // Score writes waiting right now.
  int heldScores() {
    std::lock_guard lock(holdMutex_);
    return held_;
  }

  bool probe() override { return failing() ? false : inner_->probe(); }
  store::StoreStats stats() override { return inner_->stats(); }
  std::string storeId() override { return pass().storeId(); }

  std::optional<store::DeviceId> addDevice(std::string_view game, std::string_view keyHash, std::string_view alias,
                                           std::int64_t now) override {
    return pass().addDevice(game, keyHash, alias, now);
  }
  std::optional<store::Device> findDevice(std::string_view keyHash) override { return pass().findDevice(keyHash); }
  bool saveScore(store::DeviceId device, const store::ScoreUpdate& update) override {
    {
      std::unique_lock lock(holdMutex_);
      ++held_;
      released_.wait(lock, [this] { return !holding_; });
      --held_;
    }
    return pass().saveScore(device, update);
  }
  std::optional<store::ScoreEntry> findScore(store::DeviceId device) override { return pass().findScore(device); }
  std::optional<store::ScoreEntry> findScoreByAlias(std::string_view alias) override {
    return pass().findScoreByAlias(alias);
  }
  std::vector<store::ScoreEntry> allScores(std::string_view game) override { return pass().allScores(game); }
  std::optional<std::string> deviceBackup(store::DeviceId device) override { return pass().deviceBackup(device); }
  bool linkBackup(store::AccountId account, std::string_view game, store::DeviceId device) override {
    return pass().linkBackup(account, game, device);
  }
  std::optional<std::string> accountBackup(store::AccountId account, std::string_view game) override {
    return pass().accountBackup(account, game);
  }
  std::optional<store::AccountId> createAccount(const store::NewAccount& account) override {
    return pass().createAccount(account);
  }
  std::optional<store::Account> findAccount(store::AccountId id) override { return pass().findAccount(id); }
  std::optional<store::Account> findAccountByUid(std::string_view uid) override { return pass().findAccountByUid(uid); }
  std::vector<store::Account> findAccountsByEmail(std::string_view email) override {
    return pass().findAccountsByEmail(email);
  }
  std::optional<store::Account> findAccountByAlias(std::string_view alias) override {
    return pass().findAccountByAlias(alias);
  }
  bool updateProfile(store::AccountId id, const store::ProfileUpdate& update) override {
    return pass().updateProfile(id, update);
  }
  bool setPassword(store::AccountId id, std::string_view passwordHash) override {
    return pass().setPassword(id, passwordHash);
  }
  bool addToken(std::string_view tokenHash, const store::Token& token) override {
    return pass().addToken(tokenHash, token);
  }
  std::optional<store::Token> findToken(std::string_view tokenHash, std::int64_t now) override {
    return pass().findToken(tokenHash, now);
  }
  bool revokeTokens(store::AccountId account) override { return pass().revokeTokens(account); }
  store::CoinChange changeCoins(store::AccountId account, const store::CoinOperation& operation) override {
    return pass().changeCoins(account, operation);
  }
  std::vector<store::CoinAudit> coinAudit(store::AccountId account) override { return pass().coinAudit(account); }
  std::vector<store::CoinEntry> allCoins() override { return pass().allCoins(); }
  std::vector<store::AccountActivity> unusualAccounts(std::int64_t since, std::int64_t addedAtLeast,
                                                      std::int64_t devicesAtLeast) override {
    return pass().unusualAccounts(since, addedAtLeast, devicesAtLeast);
  }
  std::optional<std::int64_t> addMessage(const store::NewMessage& message) override {
    return pass().addMessage(message);
  }
  std::vector<store::Message> listMessages(std::string_view game, int type, std::int64_t index, int count) override {
    return pass().listMessages(game, type, index, count);
  }
  bool addResets(std::int64_t at, const std::vector<store::ResetLink>& links) override {
    return pass().addResets(at, links);
  }
  std::optional<store::AccountId> consumeReset(std::string_view tokenHash, std::int64_t now) override {
    return pass().consumeReset(tokenHash, now);
  }
  std::vector<store::OutboxMail> outbox() override { return pass().outbox(); }
  bool removeOutboxMail(std::int64_t id) override { return pass().removeOutboxMail(id); }

 private:
  bool failing() const { return andAfter_ && tripped_ && countdown_ == 0; }
  // The real store, unless this call is the one to fail.
  store::Store& pass() {
    if (failing()) throw store::Unavailable("injected failure");
    int left = countdown_.load();
    while (left > 0 && !countdown_.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 1) {
      tripped_ = true;
      throw store::Unavailable("injected failure");
    }
    return *inner_;
  }

  std::unique_ptr<store::Store> inner_;
  std::atomic<int> countdown_{0};
  std::atomic<bool> andAfter_{false};
  std::atomic<bool> tripped_{false};
  std::mutex holdMutex_;
  std::condition_variable released_;
  bool holding_ = false;
  int held_ = 0;
};

}  // namespace ornaly::testing

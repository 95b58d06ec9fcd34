// The account service: coins, login, password recovery, sign-up and profile.
#include "server/api/Handlers.h"
#include "server/auth/Secrets.h"
#include "server/log/ServerLog.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace ornaly::api {
namespace {

// Bounds the enciphered text before it is opened; the limits on user name, password and e-mail
// below apply to the plain text.
constexpr std::size_t kEncipheredMax = 1024;
constexpr std::size_t kUidMax = 32;
constexpr std::size_t kPasswordMin = 6;
constexpr std::size_t kPasswordMax = 128;
constexpr std::size_t kEmailMax = 64;

// Opens an enciphered member and checks the plain text like any other field.
std::string secret(Call& call, const char* key, std::size_t maxBytes) {
  std::string field = call.in.text(key, kEncipheredMax);
  // Every failure returns an empty string, which a caller cannot tell from an empty field. Callers
  // must check call.in.ok() before they use the result.
  if (!call.in.ok()) return {};
  auto plain = call.services.cipher.open(field);
  if (!plain) {
    call.in.fail(std::string("\"") + key + "\" could not be read");
    return {};
  }
  // Checked again after opening, because the check on the enciphered text says nothing about the
  // characters or length inside.
  if (plain->size() > maxBytes || !cleanText(*plain)) {
    call.in.fail(std::string("\"") + key + "\" is too long or holds characters that are not allowed");
    return {};
  }
  return *plain;
}

// Wants exactly one '@' with something on both sides, and no space: "a@b" passes, while "@b", "a@"
// and "a@b@c" do not.
bool plausibleEmail(std::string_view email) {
  auto at = email.find('@');
  return at != std::string_view::npos && at > 0 && at + 1 < email.size() &&
         email.find('@', at + 1) == std::string_view::npos && email.find(' ') == std::string_view::npos;
}

// An empty address passes, so the e-mail is optional wherever this check is used.
void checkEmail(Call& call, const std::string& email) {
  if (call.in.ok() && !email.empty() && !plausibleEmail(email)) call.in.fail("the e-mail address is not valid");
}

// Counts bytes, not characters. An empty password fails too, so a caller for whom it is optional
// must skip the call.
void checkPassword(Call& call, const std::string& password) {
  if (call.in.ok() && password.size() < kPasswordMin) {
    call.in.fail("the password needs at least " + std::to_string(kPasswordMin) + " characters");
  }
}

auth::PasswordCost cost(const Call& call) { return {call.settings().pwhashOps, call.settings().pwhashMemory}; }

// "crd" as the coin store sends it: decimal digits, leading zeros and
// surrounding spaces allowed, nothing else.
std::optional<std::int64_t> coinAmount(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // Twelve digits at most keep the value below 10^12, so the sum below cannot overflow. Text that
  // was only spaces is empty by now and is refused.
  if (text.empty() || text.size() > 12) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // " 0042 " has lost its spaces and runs 0, 0, 4, 42.
    value = value * 10 + (c - '0');
  }
  return value;
}

// Brings the coin board in line with a stored balance. An account with no coins is taken off the
// board rather than listed with 0. A failure is only logged, because the store has already
// changed.
void syncCoinBoard(Call& call, store::AccountId account, std::int64_t balance) {
  bool ok = balance > 0 ? call.services.ranks.set(rank::Board::coins, account, static_cast<double>(balance))
                        : call.services.ranks.erase(rank::Board::coins, account);
  if (!ok) log::write(log::Level::error, "rank_update_failed", {{"route", "coinsupdate"}});
}

}  // namespace

Response coins(Call& call) {
  std::string token = call.in.text("pid", 64);
  if (!call.in.ok()) return invalid(call);
  Response refused;
  auto account = accountOf(call, token, refused);
  if (!account) return refused;
  Answer answer("success");
  answer.add("crd", std::to_string(account->coins));
  return success(answer);
}

// A refused coin operation: not applied, so a re-send is evaluated afresh.
Response coinRefusal(int httpStatus, std::string_view error, const std::string& opid) {
  Answer answer("failed");
  answer.add("error", error);
  if (!opid.empty()) answer.add("opid", opid);
  return {httpStatus, answer.text()};
}

// Checks the input, then the login, then lets the store apply the operation, and updates the coin
// board last. Refusals carry the "opid" where there is a usable one, so the game can tell which
// operation was turned down.
Response coinsupdate(Call& call) {
  std::string token = call.in.text("pid", 64);
  std::string crd = call.in.text("crd", 16);
  auto op = call.in.integer("op", 1, 2);
  // Newer games name each operation so a re-send is applied once; older ones
  // send no "opid" and are applied every time.
  std::string opid = call.in.has("opid") ? call.in.text("opid", 32) : std::string();
  if (call.in.ok() && call.in.has("opid") && !auth::looksLikeToken(opid)) {
    call.in.fail("\"opid\" must be 32 lower-case hex digits");
  }
  std::int64_t amount = 0;
  if (call.in.ok()) {
    auto parsed = coinAmount(crd);
    if (!parsed) call.in.fail("\"crd\" must be a whole number of coins");
    // The 0 after a failed parse goes no further: the range checks below run only on good input.
    amount = parsed.value_or(0);
  }
  // A cash out brings 1 to 99 coins (five digits of credits), a cash in takes 1 to 3.
  if (call.in.ok() && op == 1 && (amount < 1 || amount > 99)) call.in.fail("cash out 1 to 99 coins at a time");
  if (call.in.ok() && op == 2 && (amount < 1 || amount > 3)) call.in.fail("cash in 1 to 3 coins at a time");
  // A malformed "opid" is left out of the answer instead of being echoed.
  if (!call.in.ok()) return coinRefusal(400, call.in.error(), auth::looksLikeToken(opid) ? opid : std::string());
  Response refused;
  auto account = accountOf(call, token, refused);
  // Keeps the status accountOf chose, but replaces its answer with one in the coin format.
  if (!account) return coinRefusal(refused.status, "please log in", opid);
  store::CoinOperation operation;
  // The sign carries the direction: a cash in of 3 coins becomes a delta of -3.
  operation.delta = op == 1 ? amount : -amount;
  operation.reason = op == 1 ? "cashout" : "cashin";
  operation.at = call.now();
  operation.opid = opid;
  operation.addCap = call.settings().coinsAddedPerDay;
  // Start of the current UTC day, from which added coins count towards the cap: 1700000000 % 86400
  // is 80000, which gives 1699920000.
  operation.addedSince = operation.at - operation.at % 86400;
  auto change = call.store().changeCoins(account->id, operation);
  // Every outcome but ok returns here, so the code below can rely on change.balance.
  switch (change.outcome) {
    case store::CoinOutcome::ok: break;
    case store::CoinOutcome::insufficient: return coinRefusal(409, "not enough coins", opid);
    case store::CoinOutcome::limit: return coinRefusal(429, "limit", opid);
    case store::CoinOutcome::noAccount: return coinRefusal(401, "please log in", opid);
    case store::CoinOutcome::failed: return unavailable();
  }
  // A replayed operation moves no coins, so the board is left as it is.
  if (!change.replayed) syncCoinBoard(call, account->id, change.balance);
  Answer answer("success");
  answer.add("crd", std::to_string(change.balance));
  if (!opid.empty()) answer.add("opid", opid);
  return success(answer);
}

// Checks a user name and password and issues a token. Wrong credentials are answered with status
// success and "valid" set to "no", so clients must read that member and not the status alone.
Response login(Call& call) {
  std::string uid = secret(call, "uid", kUidMax);
  std::string password = secret(call, "pass", kPasswordMax);
  if (!call.in.ok()) return invalid(call);
  // An empty user name is not looked up and takes the same path as an unknown one.
  auto account = uid.empty() ? std::nullopt : call.store().findAccountByUid(uid);
  bool valid = false;
  if (account) {
    valid = auth::verifyPassword(account->passwordHash, password);
  } else {
    // Does password work at the configured cost although there is no hash to check, so that an
    // unknown user name is not given away by a quick answer.
    auth::verifyNothing(password, cost(call));
  }
  if (!valid) {
    Answer answer("success");
    answer.add("valid", "no");
    Response refused = success(answer);
    // Marks the answer as a refusal, which its success status would not show.
    refused.refused = true;
    return refused;
  }
  std::string token = auth::newToken();
  std::int64_t now = call.now();
  // The store gets only the token's hash, with its issue and expiry times; the token goes to the
  // client once this has succeeded.
  if (!call.store().addToken(auth::tokenHash(token), {account->id, now, now + call.settings().tokenSeconds})) {
    return unavailable();
  }
  Answer answer("success");
  answer.add("valid", "yes").add("pid", token);
  return success(answer);
}

Response pwdreset(Call& call) {
  // Whatever the address, the answer leaves no sooner than this after the
  // request came: what is left of a difference in work (a known address
  // stores its links) cannot be timed from outside.
  const auto answerAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
  std::string email = secret(call, "email", kEmailMax);
  // Input errors return without the wait, since no address has been looked up yet.
  if (!call.in.ok()) return invalid(call);
  // Addresses are not unique: every account with this one gets a link of its
  // own that names it, so nobody receives the recovery of an account that
  // registered the address first. The answer is the same whether or not the
  // address is known, and so is the work: an unknown address gets a link made
  // for nobody, which is not stored.
  auto accounts = plausibleEmail(email) ? call.store().findAccountsByEmail(email) : std::vector<store::Account>{};
  const auto& s = call.settings();
  std::int64_t now = call.now();
  std::vector<store::ResetLink> links;
  // Runs at least once: no account gives one pass, three accounts give three.
  for (std::size_t i = 0; i < std::max<std::size_t>(accounts.size(), 1); ++i) {
    // Null on the pass made for nobody; the address from the request then stands in for the
    // account's fields.
    const store::Account* account = i < accounts.size() ? &accounts[i] : nullptr;
    std::string token = auth::newToken();
    // Only the hash is kept in the link record, while the token itself goes into the mail text. Id
    // 0 belongs to the pass made for nobody, whose link is dropped below.
    store::ResetLink link{auth::tokenHash(token), account ? account->id : 0, now + s.resetSeconds, {}};
    link.mail.recipient = account ? account->email : email;
    link.mail.subject = "Ornaly password reset";
    link.mail.body = "Someone asked to reset the password of the Ornaly account \"" + (account ? account->uid : email) +
                     "\".\nTo choose a new password for this account, open this link within " +
                     std::to_string(s.resetSeconds / 60) + " minutes:\n" + s.resetLink + token +
                     "\nIf it was not you, ignore this mail.\n";
    link.mail.createdAt = now;
    if (account) links.push_back(std::move(link));
  }
  // Called even when `links` is empty, so an unknown address makes a store call too.
  if (!call.store().addResets(now, links)) return unavailable();
  // Holds this thread for what is left of the 5 ms, and returns at once if the work took longer.
  std::this_thread::sleep_until(answerAt);
  return success();
}

// Creates an account. The fields are all read and checked before the password is hashed, because
// hashing is the costly step, and the one hash serves every attempt below.
Response account(Call& call) {
  const auto& s = call.settings();
  std::string name = call.in.text("name", s.nameMax);
  std::string email = secret(call, "email", kEmailMax);
  std::string uid = secret(call, "uid", kUidMax);
  std::string password = secret(call, "pass", kPasswordMax);
  call.in.integer("type", 1, 1);
  if (call.in.ok() && uid.empty()) call.in.fail("choose a user name");
  // Runs unconditionally, which makes the password compulsory at sign-up.
  checkPassword(call, password);
  checkEmail(call, email);
  if (!call.in.ok()) return invalid(call);
  auto hash = auth::hashPassword(password, cost(call));
  if (!hash) return failure(500, "could not create the account, try again");
  // The alias starts empty and is filled in on each attempt; a missing name becomes "Player".
  store::NewAccount created{uid, *hash, email, name.empty() ? "Player" : name, "", call.now()};
  for (int attempt = 0; attempt < 3; ++attempt) {
    created.alias = auth::newAlias();
    if (call.store().createAccount(created)) return success();
    // createAccount does not say why it failed. If the user name now exists, a new alias would not
    // help and the answer is 409; otherwise another alias is drawn.
    if (call.store().findAccountByUid(uid)) return failure(409, "this user name is taken");
  }
  return failure(500, "could not create the account, try again");
}

Response profile(Call& call) {
  std::string token = call.in.text("pid", 64);
  if (!call.in.ok()) return invalid(call);
  Response refused;
  auto account = accountOf(call, token, refused);
  if (!account) return refused;
  // The password is never sent back: "pass" is the encipherment of nothing.
  Answer answer("success");
  answer.add("name", account->name)
      .add("city", account->city)
      .add("cont", account->country)
      .add("email", call.services.cipher.seal(account->email))
      .add("pass", call.services.cipher.seal(""));
  return success(answer);
}

Response updateprofile(Call& call) {
  const auto& s = call.settings();
  store::ProfileUpdate update;
  update.name = call.in.text("name", s.nameMax);
  update.email = secret(call, "email", kEmailMax);
  std::string token = call.in.text("pid", 64);
  std::string password = secret(call, "pass", kPasswordMax);
  update.city = call.in.text("city", s.cityMax);
  update.country = call.in.text("cont", s.countryMax);
  // An empty password means no change, so the minimum length does not apply to it.
  if (!password.empty()) checkPassword(call, password);
  checkEmail(call, update.email);
  if (!call.in.ok()) return invalid(call);
  Response refused;
  store::Token issued;
  // The extra argument brings back the token's record, whose issue time is needed next.
  auto account = accountOf(call, token, refused, &issued);
  if (!account) return refused;
  // A valid token is not enough; it must also be recent. With a window of 600 seconds, a token
  // issued 600 seconds ago still passes and one issued 601 seconds ago does not.
  if (issued.issuedAt < call.now() - s.profileWindowSeconds)
    return failure(401, "please log in again to change the profile");
  // Only an empty name is replaced by the stored one here; e-mail, city and country go to the
  // store as they were sent.
  if (update.name.empty()) update.name = account->name;
  // Hashed only after the token has been accepted, so a refused request does not cost a hash.
  // Without a new password, passwordHash keeps its initial value.
  if (!password.empty()) {
    auto hash = auth::hashPassword(password, cost(call));
    if (!hash) return failure(500, "could not update the profile, try again");
    update.passwordHash = *hash;
  }
  if (!call.store().updateProfile(account->id, update)) return failure(500, "could not update the profile, try again");
  return success();
}

}  // namespace ornaly::api

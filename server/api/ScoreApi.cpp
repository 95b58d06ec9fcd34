// The score service: device registration, ranks, lists, score posting,
// backups and their restore.
#include "server/api/Handlers.h"
#include "server/auth/FieldCipher.h"
#include "server/auth/Secrets.h"
#include "server/log/ServerLog.h"

namespace ornaly::api {
namespace {

// Upper bound for "count" and "ahead", and so for the length of a requested list.
constexpr std::int64_t kMaxList = 100;

std::optional<rank::Board> boardOf(std::string_view report) {
  if (report == "daily") return rank::Board::daily;
  if (report == "weekly") return rank::Board::weekly;
  if (report == "all") return rank::Board::allTime;
  return std::nullopt;
}

// Reads "game" and refuses any game but the ranked one.
bool rankedGame(Call& call) {
  std::string_view game = call.in.textView("game", 32);
  if (call.in.ok() && game != call.settings().scoreGame) call.in.fail("unknown game");
  return call.in.ok();
}

// An empty string means unranked: the backend gave no standing, or one whose rank is not above 0.
std::string rankText(Call& call, rank::Board board, store::DeviceId device) {
  auto standing = call.services.ranks.rank(board, device);
  return standing && standing->rank > 0 ? std::to_string(standing->rank) : std::string();
}

// A list answer: positions and scores from the rank index, the public fields
// of each row from the row cache (a store read only for a row not seen
// before or changed since). The coin board lists accounts, the others devices.
Response listRows(Call& call, const std::vector<rank::RankEntry>& entries, const std::string& rank, bool accounts) {
  Answer answer("success");
  answer.add("rank", rank).beginArray("list");
  for (const auto& entry : entries) {
    // Ids of devices and accounts are separate number ranges, so `accounts` must match the board
    // the entries came from; the wrong one would look up an unrelated row.
    auto row = accounts ? call.rows.account(call.storeOf(), entry.player) : call.rows.score(call.storeOf(), entry.player);
    if (!row) continue;  // removed meanwhile
    answer.row()
        .add("name", row->name)
        .add("pid", row->alias)
        .add("city", row->city)
        .add("cont", row->country)
        .add("scr", accounts ? std::to_string(static_cast<std::int64_t>(entry.score)) : formatScore(entry.score));
  }
  return success(answer);
}

// The limit applies to the decoded bytes, so the text is decoded first; text that does not decode
// is refused as well.
bool validBackup(std::string_view text, std::size_t maxBytes) {
  auto bytes = auth::fromBase64(text);
  return bytes && bytes->size() <= maxBytes;
}

// route: the request's, for the log.
Response saveScore(Call& call, const char* route, store::DeviceId device, const store::ScoreUpdate& update) {
  // The store is written first, and its failure leaves the ranks alone. Once the score is stored,
  // a failed rank update is only logged and the request still succeeds.
  if (!call.store().saveScore(device, update)) return unavailable();
  if (!call.services.ranks.setScore(device, update.score)) {
    log::write(log::Level::error, "rank_update_failed", {{"route", route}});
  }
  return success();
}

}  // namespace

// Registers a device under a fresh key. The store gets the hash, and the key itself leaves only in
// this answer.
Response devkey(Call& call) {
  std::string game = call.in.text("game", 32);
  if (call.in.ok() && game != call.settings().scoreGame) call.in.fail("unknown game");
  if (!call.in.ok()) return invalid(call);
  std::string key = auth::newToken();
  // An alias that collides (48 random bits) is drawn again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The key stays the same over the attempts and only the alias changes. A false result is not
    // told apart by cause, so other failures are retried too and end in the 500 below.
    if (call.store().addDevice(game, auth::tokenHash(key), auth::newAlias(), call.now())) {
      Answer answer("success");
      answer.add("devid", key);
      return success(answer);
    }
  }
  return failure(500, "could not register the device, try again");
}

Response myrank(Call& call) {
  // The result can be ignored: a wrong game leaves its error in call.in, and the ok() check below
  // ends the request.
  rankedGame(call);
  std::string_view key = call.in.textView("devID", 64);
  // "asc" and "ahead" are read for their range check alone; their values are not used.
  call.in.integer("asc", 0, 0);
  call.in.integer("ahead", 0, kMaxList);
  auto board = boardOf(call.in.textView("report", 16));
  // Reported only while the input is still good, so an earlier error is not followed by a second
  // one.
  if (call.in.ok() && !board) call.in.fail("\"report\" must be daily, weekly or all");
  if (!call.in.ok()) return invalid(call);
  Response refused;
  auto device = deviceOf(call, key, refused);
  if (!device) return refused;
  Answer answer("success");
  // *board holds a value here, since a missing one has already failed the input.
  answer.add("rank", rankText(call, *board, *device));
  return success(answer);
}

Response topscores(Call& call) {
  rankedGame(call);
  auto board = boardOf(call.in.textView("report", 16));
  if (call.in.ok() && !board) call.in.fail("\"report\" must be daily, weekly or all");
  std::string_view key = call.in.textView("did", 64);
  auto count = static_cast<std::size_t>(call.in.integer("count", 1, kMaxList));
  call.in.integer("asc", 0, 0);
  // 1 asks for the top of the board, 2 for the players just ahead of the caller.
  auto cat = call.in.integer("cat", 1, 2);
  if (!call.in.ok()) return invalid(call);
  // The caller's own device is optional for the top list, needed for the
  // players just ahead.
  std::optional<store::DeviceId> device;
  Response refused;
  // With "cat" 2 an empty key goes to deviceOf as well, which then supplies the refusal. With
  // "cat" 1 an empty key skips the lookup, but a key that was sent must still be a known one.
  if (!key.empty() || cat == 2) {
    device = deviceOf(call, key, refused);
    if (!device) return refused;
  }
  std::string rank = device ? rankText(call, *board, *device) : std::string();
  // *device is read only for "cat" 2, which cannot get here without a device.
  auto entries = cat == 1 ? call.services.ranks.top(*board, count)
                          : call.services.ranks.ahead(*board, *device, count);
  if (!entries) return failure(503, "ranks are unavailable, try again");
  return listRows(call, *entries, rank, false);
}

Response richest(Call& call) {
  std::string token = call.in.text("pid", 64);
  if (!call.in.ok()) return invalid(call);
  Response refused;
  auto account = accountOf(call, token, refused);
  if (!account) return refused;
  auto entries = call.services.ranks.top(rank::Board::coins, 10);
  auto standing = call.services.ranks.rank(rank::Board::coins, account->id);
  if (!entries) return failure(503, "ranks are unavailable, try again");
  // A missing standing only leaves the rank blank, while a missing list has already ended the
  // request with 503.
  const std::string rank = standing && standing->rank > 0 ? std::to_string(standing->rank) : std::string();
  return listRows(call, *entries, rank, true);
}

// Stores a score and answers with the device's all-time rank.
Response postscore(Call& call) {
  rankedGame(call);
  std::string_view key = call.in.textView("did", 64);
  double score = call.in.number("scr", 0, call.settings().scoreCap);
  call.in.integer("ahead", 0, kMaxList);
  if (!call.in.ok()) return invalid(call);
  Response refused;
  auto device = deviceOf(call, key, refused);
  if (!device) return refused;
  // A score post keeps the entry's display fields (and its backup), in the
  // same statement that writes the score.
  store::ScoreUpdate update;
  update.keepDetails = true;
  update.score = score;
  update.postedAt = call.now();
  Response saved = saveScore(call, "postscore", *device, update);
  // Only the failure is passed on; the plain success answer is replaced by one that carries the
  // rank.
  if (saved.status != 200) return saved;
  Answer answer("success");
  // Read after saveScore so that it counts the new score. If the rank update failed there, this is
  // the standing from before, or blank.
  answer.add("rank", rankText(call, rank::Board::allTime, *device));
  return success(answer);
}

Response backup(Call& call) {
  rankedGame(call);
  const auto& limits = call.settings();
  std::string_view key = call.in.textView("did", 64);
  // Filled while the input is being read, but not used until the ok() check and the device lookup
  // have both passed.
  store::ScoreUpdate update;
  update.name = call.in.text("name", limits.nameMax);
  update.city = call.in.text("city", limits.cityMax);
  update.country = call.in.text("cont", limits.countryMax);
  // 4 KB of backup bytes travel as at most 4/3 as many base64 characters.
  update.data = call.in.text("data", (limits.backupMax + 2) / 3 * 4);
  update.score = call.in.number("scr", 0, limits.scoreCap);
  // The character bound above rounds up to whole groups of four, so it can let slightly too much
  // through: a limit of 4096 gives 4098 / 3 = 1366 groups, or 5464 characters, which can hold 4098
  // bytes. The exact size is therefore checked after decoding. Empty data skips the check.
  if (call.in.ok() && !update.data.empty() && !validBackup(update.data, limits.backupMax)) {
    call.in.fail("\"data\" must be base64 of at most " + std::to_string(limits.backupMax) + " bytes");
  }
  if (!call.in.ok()) return invalid(call);
  Response refused;
  auto device = deviceOf(call, key, refused);
  if (!device) return refused;
  update.postedAt = call.now();
  return saveScore(call, "backup", *device, update);
}

// Links a device's backup to an account. Both must be resolved before anything is written; the
// device comes first, so its refusal is the one sent when both are wrong.
Response activate(Call& call) {
  rankedGame(call);
  std::string_view key = call.in.textView("did", 64);
  std::string token = call.in.text("pid", 64);
  if (!call.in.ok()) return invalid(call);
  Response refused;
  auto device = deviceOf(call, key, refused);
  if (!device) return refused;
  auto account = accountOf(call, token, refused);
  if (!account) return refused;
  if (!call.store().linkBackup(account->id, call.settings().scoreGame, *device)) return unavailable();
  return success();
}

// Finds the backup through the account alone and asks for no device key, so a device that never
// posted it can fetch it.
Response restore(Call& call) {
  rankedGame(call);
  std::string token = call.in.text("pid", 64);
  if (!call.in.ok()) return invalid(call);
  Response refused;
  auto account = accountOf(call, token, refused);
  if (!account) return refused;
  auto data = call.store().accountBackup(account->id, call.settings().scoreGame);
  if (!data) return failure(404, "no backup for this account");
  Answer answer("success");
  answer.add("backup", *data);
  return success(answer);
}

}  // namespace ornaly::api

/*
 * Turns rank calls into Redis sorted-set commands and checks the replies on the way back. keyOf
 * picks a board's key from the current time, member and storedScore encode what is written, and
 * playerOf and scoreOf undo that when pairs are read. The lists of top and ahead both pass through
 * entries, which numbers them. In the reads a failed request gives nullopt, which stays distinct
 * from an unranked player or an empty board.
 */
#include "server/rank/RedisRanks.h"

#include "server/rank/RankRows.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace ornaly::rank {
namespace {

// Fixed-width so byte order equals numeric order; the sign bit is flipped so
// negative ids sort before positive ones.
std::string member(PlayerId player) {
  // Twenty digits hold the largest 64-bit value. Player 5 becomes 09223372036854775813 and player
  // -1 becomes 09223372036854775807, so -1 sorts first.
  char text[24];
  std::snprintf(text, sizeof text, "%020" PRIu64, static_cast<std::uint64_t>(player) ^ (std::uint64_t{1} << 63));
  return text;
}

// Undoes member: flipping the same bit again restores the id. Text of another length, or with a
// non-digit at its end, gives nullopt.
std::optional<PlayerId> playerOf(const redisReply& reply) {
  if (reply.type != REDIS_REPLY_STRING || reply.len != 20) return std::nullopt;
  const std::string text(reply.str, reply.len);
  char* end = nullptr;
  const std::uint64_t raw = std::strtoull(text.c_str(), &end, 10);
  if (*end != '\0') return std::nullopt;
  return static_cast<PlayerId>(raw ^ (std::uint64_t{1} << 63));
}

// Stored negated so that ascending Redis order puts the best first.
std::string storedScore(double score) {
  // Seventeen significant digits bring a double back unchanged, so scoreOf returns exactly the
  // score that was set.
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", -score);
  return text;
}

std::optional<double> scoreOf(const redisReply& reply) {
  if (reply.type != REDIS_REPLY_STRING) return std::nullopt;
  const std::string text(reply.str, reply.len);
  char* end = nullptr;
  const double stored = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0') return std::nullopt;
  // A score of 0 is stored as -0 or 0; answering plain 0.0 keeps a negative zero from reaching
  // callers.
  return stored == 0 ? 0.0 : -stored;
}

// The run of players ranked just above ARGV[1], at most ARGV[2] of them, read
// in one atomic step: {first 0-based rank, member, score, member, score, ...}.
constexpr const char* aheadScript = R"(
local r = redis.call('ZRANK', KEYS[1], ARGV[1])
if not r or r == 0 then return {0} end
local first = r - tonumber(ARGV[2])
if first < 0 then first = 0 end
local run = redis.call('ZRANGE', KEYS[1], first, r - 1, 'WITHSCORES')
table.insert(run, 1, first)
return run
)";

// Rows per ZADD, which bounds the size of one command: 2500 rows go out as 1000, 1000 and 500.
constexpr std::size_t loadBatch = 1000;

}  // namespace

// Building the object opens no connection; the PING borrows the first one and so tests host and
// port.
std::unique_ptr<RedisRanks> RedisRanks::connect(const RankSettings& settings, RankClock clock) {
  std::unique_ptr<RedisRanks> ranks(new RedisRanks(settings, std::move(clock)));
  Reply pong = ranks->pool_.run(Command{"PING"});
  if (!pong) return nullptr;
  return ranks;
}

RedisRanks::RedisRanks(const RankSettings& settings, RankClock clock)
    : prefix_(settings.redisKeyPrefix),
      clock_(std::move(clock)),
      pool_(settings.redisHost, settings.redisPort, settings.redisTimeoutMs) {}

RedisRanks::Key RedisRanks::keyOf(Board board, std::int64_t now) const {
  const std::int64_t period = periodOf(board, now);
  Key key{prefix_ + ":" + boardName(board), 0};
  constexpr std::int64_t day = 86400;
  std::int64_t expiresAt = 0;  // a day after the period ends
  // Day 10 ends as day 11 starts, so its key expires at the start of day 12. Likewise week 1
  // covers days 4 to 10 and expires at 7 * 2 - 3 + 1 = 12.
  if (board == Board::daily) expiresAt = (period + 2) * day;
  // Week w starts on day 7w - 3 (see periodOf).
  if (board == Board::weekly) expiresAt = (7 * (period + 1) - 3 + 1) * day;
  // Other boards keep expiresAt at 0: one key without a period, never expiring. The floor of 1
  // matters because a ttl of 0 means no expiry here, and EXPIRE with zero or less deletes the key.
  if (expiresAt) {
    key.name += ":" + std::to_string(period);
    key.ttl = std::max<std::int64_t>(1, expiresAt - now);
  }
  return key;
}

void RedisRanks::expire(std::vector<Command>& batch, const Key& key) const {
  if (key.ttl) batch.push_back({"EXPIRE", key.name, std::to_string(key.ttl)});
}

bool RedisRanks::set(Board board, PlayerId player, double score) {
  if (!std::isfinite(score)) {
    rankLog("refusing a non-finite score for player %lld on %s", static_cast<long long>(player), boardName(board));
    return false;
  }
  const Key key = keyOf(board);
  std::vector<Command> batch{{"ZADD", key.name, storedScore(score), member(player)}};
  // The ttl counts down to a fixed end, so repeated writes renew it without prolonging the board's
  // life.
  expire(batch, key);
  return !pool_.run(batch).empty();
}

bool RedisRanks::erase(Board board, PlayerId player) {
  // True means Redis answered, even if the player was not on the board.
  return static_cast<bool>(pool_.run(Command{"ZREM", keyOf(board).name, member(player)}));
}

std::optional<Standing> RedisRanks::rank(Board board, PlayerId player) {
  const std::string key = keyOf(board).name;
  const std::string who = member(player);
  // ZRANK and ZSCORE in one round trip, one after the other in Redis's order.
  std::vector<Reply> replies = pool_.run({{"ZRANK", key, who}, {"ZSCORE", key, who}});
  if (replies.size() != 2) return std::nullopt;
  // Either nil means unranked: another client's erase may fall between the two commands.
  if (replies[0]->type == REDIS_REPLY_NIL || replies[1]->type == REDIS_REPLY_NIL) return Standing{};
  const std::optional<double> score = scoreOf(*replies[1]);
  if (replies[0]->type != REDIS_REPLY_INTEGER || !score) {
    rankLog("unexpected Redis reply for a rank on %s", boardName(board));
    return std::nullopt;
  }
  return Standing{static_cast<std::uint64_t>(replies[0]->integer) + 1, *score};
}

std::optional<std::vector<RankEntry>> RedisRanks::entries(const redisReply& pairs, std::uint64_t firstRank) const {
  std::vector<RankEntry> out;
  if (pairs.type != REDIS_REPLY_ARRAY || pairs.elements % 2 != 0) {
    rankLog("unexpected Redis reply for a list of ranks");
    return std::nullopt;
  }
  for (std::size_t i = 0; i + 1 < pairs.elements; i += 2) {
    const std::optional<PlayerId> player = playerOf(*pairs.element[i]);
    const std::optional<double> score = scoreOf(*pairs.element[i + 1]);
    if (!player || !score) {
      rankLog("a Redis rank entry that this server did not write");
      return std::nullopt;
    }
    // Two elements make one entry, so with firstRank 4 the pair at i = 2 gets rank 5.
    out.push_back({*player, *score, firstRank + i / 2});
  }
  return out;
}

std::optional<std::vector<RankEntry>> RedisRanks::top(Board board, std::size_t count) {
  // ZRANGE's end is inclusive, hence count - 1 below; an unsigned count of 0 would wrap there.
  if (count == 0) return std::vector<RankEntry>{};
  Reply reply = pool_.run(Command{"ZRANGE", keyOf(board).name, "0", std::to_string(count - 1), "WITHSCORES"});
  if (!reply) return std::nullopt;
  return entries(*reply, 1);
}

std::optional<std::vector<RankEntry>> RedisRanks::ahead(Board board, PlayerId player, std::size_t count) {
  if (count == 0) return std::vector<RankEntry>{};
  Reply reply =
      pool_.run(Command{"EVAL", aheadScript, "1", keyOf(board).name, member(player), std::to_string(count)});
  if (!reply) return std::nullopt;
  if (reply->type != REDIS_REPLY_ARRAY || reply->elements == 0 || reply->element[0]->type != REDIS_REPLY_INTEGER) {
    rankLog("unexpected Redis reply for the players ahead on %s", boardName(board));
    return std::nullopt;
  }
  // For 0-based rank 5 and count 3 the script reads ranks 2 to 4 and leads with 2, so the entries
  // get ranks 3, 4 and 5. A leader or an absent player yields just {0}, hence an empty list.
  const auto first = static_cast<std::uint64_t>(reply->element[0]->integer) + 1;
  // The pairs follow the leading rank: view them as their own array.
  redisReply pairs = *reply;
  // A shallow view: the elements still belong to reply, which must outlive pairs and alone frees
  // them.
  pairs.element = reply->element + 1;
  pairs.elements = reply->elements - 1;
  return entries(pairs, first);
}

std::optional<std::uint64_t> RedisRanks::size(Board board) {
  Reply reply = pool_.run(Command{"ZCARD", keyOf(board).name});
  // A missing key counts as 0, so a new period's board has size 0 rather than nullopt.
  if (!reply || reply->type != REDIS_REPLY_INTEGER) return std::nullopt;
  return static_cast<std::uint64_t>(reply->integer);
}

bool RedisRanks::load(Board board, std::span<const RankRow> rows) {
  // One clock reading serves both the row filter and the key, so they cannot disagree when a
  // period turns over.
  const std::int64_t now = clock_();
  const std::vector<RankRow> kept = rowsToRank(board, rows, now);
  const Key key = keyOf(board, now);
  // With no rows the staging key would never exist, and RENAMENX fails on a missing source.
  if (kept.empty()) return true;
  // An absent board is filled in a private key and put in place by one
  // RENAMENX, so readers never see it half loaded.
  std::random_device seed;
  // The random suffix keeps instances loading the same board at once out of each other's staging
  // key.
  const std::string staging = key.name + ":loading:" + std::to_string(seed()) + std::to_string(seed());
  if (!addRows(staging, kept, false)) return false;
  std::vector<Command> swap{{"RENAMENX", staging, key.name}};
  std::vector<Reply> swapped = pool_.run(swap);
  if (swapped.empty() || swapped[0]->type != REDIS_REPLY_INTEGER) return false;
  if (swapped[0]->integer == 0) {
    // Another instance holds the board: add only the players it lacks.
    pool_.run(Command{"DEL", staging});
    if (!addRows(key.name, kept, true)) return false;
  }
  // The rename carries along the staging key's one-hour expiry. PERSIST removes it first, then a
  // timed board gets its own ttl; without this an untimed board would vanish within the hour.
  std::vector<Command> settle{{"PERSIST", key.name}};
  expire(settle, key);
  return !pool_.run(settle).empty();
}

bool RedisRanks::addRows(const std::string& key, const std::vector<RankRow>& rows, bool onlyMissing) {
  for (std::size_t start = 0; start < rows.size(); start += loadBatch) {
    Command add{"ZADD", key};
    // NX leaves existing scores alone, so loaded rows cannot overwrite a score already on the live
    // board.
    if (onlyMissing) add.push_back("NX");
    for (std::size_t i = start; i < std::min(rows.size(), start + loadBatch); ++i) {
      add.push_back(storedScore(rows[i].score));
      add.push_back(member(rows[i].player));
    }
    std::vector<Command> batch{add};
    // A staging key left by a failed load goes away by itself.
    if (!onlyMissing) batch.push_back({"EXPIRE", key, "3600"});
    // Stops at the first failed batch; earlier batches stay in the key.
    if (pool_.run(batch).empty()) return false;
  }
  return true;
}

std::size_t RedisRanks::memoryBytes(Board) const { return 0; }

}  // namespace ornaly::rank

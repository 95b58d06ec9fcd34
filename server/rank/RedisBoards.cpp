#include "server/rank/RedisBoards.h"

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
  char text[24];
  std::snprintf(text, sizeof text, "%020" PRIu64, static_cast<std::uint64_t>(player) ^ (std::uint64_t{1} << 63));
  return text;
}

std::string textOf(const redisReply& reply) {
  return reply.type == REDIS_REPLY_STRING || reply.type == REDIS_REPLY_STATUS ? std::string(reply.str, reply.len)
                                                                              : std::string();
}

std::optional<PlayerId> playerOf(const std::string& text) {
  if (text.size() != 20) return std::nullopt;
  char* end = nullptr;
  const std::uint64_t raw = std::strtoull(text.c_str(), &end, 10);
  if (*end != '\0') return std::nullopt;
  return static_cast<PlayerId>(raw ^ (std::uint64_t{1} << 63));
}

// Stored negated so that ascending Redis order puts the best first.
std::string storedScore(double score) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", -score);
  return text;
}

std::optional<double> scoreOf(const std::string& text) {
  char* end = nullptr;
  const double stored = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0') return std::nullopt;
  return stored == 0 ? 0.0 : -stored;
}

// One change: the boards' writes, their expiry, the sequence number and the
// stream entry, atomically.
// KEYS: sequence counter, stream, then one key per board.
// ARGV: stream length, kind, member, stored score, then per board its name,
// period and time to live.
constexpr const char* writeScript = R"(
local seq = redis.call('INCR', KEYS[1])
local kind = ARGV[2]
local entry = {'seq', seq, 'kind', kind, 'who', ARGV[3], 'score', ARGV[4]}
for i = 3, #KEYS do
  local a = 5 + (i - 3) * 3
  if kind == 'set' then redis.call('ZADD', KEYS[i], ARGV[4], ARGV[3])
  elseif kind == 'erase' then redis.call('ZREM', KEYS[i], ARGV[3]) end
  local ttl = tonumber(ARGV[a + 2])
  if ttl > 0 and kind ~= 'reload' then redis.call('EXPIRE', KEYS[i], ttl) end
  entry[#entry + 1] = ARGV[a]
  entry[#entry + 1] = ARGV[a + 1]
end
redis.call('XADD', KEYS[2], 'MAXLEN', '~', ARGV[1], '*', unpack(entry))
return seq
)";

// The counter, the last entry's id and the boards' generation read together.
constexpr const char* headScript = R"(
local seq = redis.call('GET', KEYS[1])
local last = redis.call('XREVRANGE', KEYS[2], '+', '-', 'COUNT', 1)
local id = '0-0'
if #last > 0 then id = last[1][1] end
return {seq or '0', id, redis.call('GET', KEYS[3]) or ''}
)";

// One slice of a board after the entry last read, taken from where that
// entry stands. A write that moved or removed it since is undone for the
// moment of the read and redone at once, inside the script, so no client
// ever sees it (the slice then lacks its new place: the change stream
// brings that).
// KEYS: the board. ARGV: the last entry's stored score (empty for the
// first slice) and member, the slice's size.
constexpr const char* sliceScript = R"(
local key, score, member, count = KEYS[1], ARGV[1], ARGV[2], tonumber(ARGV[3])
if score == '' then return redis.call('ZRANGE', key, 0, count - 1, 'WITHSCORES') end
local now = redis.call('ZSCORE', key, member)
if now ~= score then redis.call('ZADD', key, score, member) end
local start = redis.call('ZRANK', key, member) + 1
local slice = redis.call('ZRANGE', key, start, start + count - 1, 'WITHSCORES')
if now ~= score then
  if now then redis.call('ZADD', key, now, member) else redis.call('ZREM', key, member) end
end
return slice
)";

const char* kindName(Change::Kind kind) {
  switch (kind) {
    case Change::Kind::set: return "set";
    case Change::Kind::erase: return "erase";
    case Change::Kind::reload: return "reload";
  }
  return "set";
}

std::optional<std::uint64_t> unsignedOf(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (*end != '\0') return std::nullopt;
  return value;
}

std::optional<Board> boardNamed(const std::string& name) {
  for (Board board : allBoards)
    if (name == boardName(board)) return board;
  return std::nullopt;
}

// One stream entry: [id, [field, value, ...]].
std::optional<Change> changeOf(const redisReply& entry) {
  if (entry.type != REDIS_REPLY_ARRAY || entry.elements != 2 || entry.element[1]->type != REDIS_REPLY_ARRAY)
    return std::nullopt;
  Change change;
  change.id = textOf(*entry.element[0]);
  change.writtenMs = static_cast<std::int64_t>(std::strtoll(change.id.c_str(), nullptr, 10));
  const redisReply& fields = *entry.element[1];
  bool haveSequence = false, haveKind = false;
  for (std::size_t i = 0; i + 1 < fields.elements; i += 2) {
    const std::string name = textOf(*fields.element[i]);
    const std::string value = textOf(*fields.element[i + 1]);
    if (name == "seq") {
      auto sequence = unsignedOf(value);
      if (!sequence) return std::nullopt;
      change.sequence = *sequence;
      haveSequence = true;
    } else if (name == "kind") {
      haveKind = true;
      if (value == "set")
        change.kind = Change::Kind::set;
      else if (value == "erase")
        change.kind = Change::Kind::erase;
      else if (value == "reload")
        change.kind = Change::Kind::reload;
      else
        return std::nullopt;
    } else if (name == "who") {
      if (auto player = playerOf(value)) change.player = *player;
    } else if (name == "score") {
      if (auto score = scoreOf(value)) change.score = *score;
    } else if (auto board = boardNamed(name)) {
      change.places.push_back({*board, static_cast<std::int64_t>(std::strtoll(value.c_str(), nullptr, 10))});
    }
  }
  if (!haveSequence || !haveKind) return std::nullopt;
  return change;
}

constexpr std::size_t loadBatch = 1000;

}  // namespace

RedisBoards::RedisBoards(const RankSettings& settings)
    : prefix_(settings.redisKeyPrefix),
      sequenceKey_(settings.redisKeyPrefix + ":sequence"),
      streamKey_(settings.redisKeyPrefix + ":changes"),
      generationKey_(settings.redisKeyPrefix + ":generation"),
      streamLength_(settings.streamLength),
      pool_(settings.redisHost, settings.redisPort, settings.redisTimeoutMs) {}

bool RedisBoards::reachable() { return static_cast<bool>(pool_.run(Command{"PING"})); }

std::string RedisBoards::periodKey(Board board, std::int64_t period) const {
  std::string name = prefix_ + ":" + boardName(board);
  if (board == Board::daily || board == Board::weekly) name += ":" + std::to_string(period);
  return name;
}

RedisBoards::Key RedisBoards::keyOf(Board board, std::int64_t now) const {
  const std::int64_t period = periodOf(board, now);
  Key key{periodKey(board, period), 0};
  constexpr std::int64_t day = 86400;
  std::int64_t expiresAt = 0;  // a day after the period ends
  if (board == Board::daily) expiresAt = (period + 2) * day;
  // Week w starts on day 7w - 3 (see periodOf).
  if (board == Board::weekly) expiresAt = (7 * (period + 1) - 3 + 1) * day;
  if (expiresAt) key.ttl = std::max<std::int64_t>(1, expiresAt - now);
  return key;
}

void RedisBoards::expire(std::vector<Command>& batch, const Key& key) const {
  if (key.ttl) batch.push_back({"EXPIRE", key.name, std::to_string(key.ttl)});
}

std::optional<std::uint64_t> RedisBoards::write(Change::Kind kind, PlayerId player, double score,
                                                std::span<const Board> boards, std::int64_t now) {
  Command eval{"EVAL", writeScript, std::to_string(2 + boards.size()), sequenceKey_, streamKey_};
  for (Board board : boards) eval.push_back(keyOf(board, now).name);
  eval.push_back(std::to_string(streamLength_));
  eval.push_back(kindName(kind));
  eval.push_back(kind == Change::Kind::reload ? std::string() : member(player));
  eval.push_back(kind == Change::Kind::set ? storedScore(score) : std::string());
  for (Board board : boards) {
    const Key key = keyOf(board, now);
    eval.push_back(boardName(board));
    eval.push_back(std::to_string(periodOf(board, now)));
    eval.push_back(std::to_string(key.ttl));
  }
  Reply reply = pool_.run(eval);
  if (!reply || reply->type != REDIS_REPLY_INTEGER) return std::nullopt;
  return static_cast<std::uint64_t>(reply->integer);
}

std::optional<StreamHead> RedisBoards::head() {
  Reply reply = pool_.run(Command{"EVAL", headScript, "3", sequenceKey_, streamKey_, generationKey_});
  if (!reply || reply->type != REDIS_REPLY_ARRAY || reply->elements != 3) return std::nullopt;
  auto sequence = unsignedOf(textOf(*reply->element[0]));
  if (!sequence) return std::nullopt;
  return StreamHead{*sequence, textOf(*reply->element[1]), textOf(*reply->element[2])};
}

std::optional<std::string> RedisBoards::claimGeneration() {
  std::random_device seed;
  const std::string mine = std::to_string(seed()) + std::to_string(seed());
  std::vector<Reply> replies = pool_.run({{"SET", generationKey_, mine, "NX"}, {"GET", generationKey_}});
  if (replies.size() != 2 || replies[1]->type != REDIS_REPLY_STRING) return std::nullopt;
  return textOf(*replies[1]);
}

std::optional<std::vector<RankRow>> RedisBoards::snapshot(Board board, std::int64_t period) {
  constexpr std::size_t count = 50000;
  std::vector<RankRow> rows;
  BoardCursor cursor;
  while (!cursor.done) {
    std::optional<std::vector<RankRow>> part = slice(board, period, cursor, count);
    if (!part) return std::nullopt;
    rows.insert(rows.end(), part->begin(), part->end());
  }
  // A player a write moved while the board was read may be in two slices
  // (the later one, read last, wins) or in none (it moved into what was read
  // already); the change stream brings its latest score either way.
  return rowsToRank(Board::allTime, rows, 0);
}

std::optional<std::vector<RankRow>> RedisBoards::slice(Board board, std::int64_t period, BoardCursor& cursor,
                                                       std::size_t count) {
  if (cursor.done) return std::vector<RankRow>{};
  Reply reply = pool_.run(Command{"EVAL", sliceScript, "1", periodKey(board, period), cursor.score, cursor.member,
                                  std::to_string(count)});
  if (!reply || reply->type != REDIS_REPLY_ARRAY || reply->elements % 2 != 0) return std::nullopt;
  std::vector<RankRow> rows;
  for (std::size_t i = 0; i + 1 < reply->elements; i += 2) {
    const std::string memberText = textOf(*reply->element[i]);
    const std::string scoreText = textOf(*reply->element[i + 1]);
    cursor.member = memberText;
    cursor.score = scoreText;
    const std::optional<PlayerId> player = playerOf(memberText);
    const std::optional<double> score = scoreOf(scoreText);
    if (!player || !score || !std::isfinite(*score)) {
      rankLog("a Redis rank entry that this server did not write, on %s", boardName(board));
      continue;
    }
    rows.push_back({*player, *score, 0});
  }
  cursor.done = reply->elements < 2 * count;
  return rows;
}

std::optional<std::vector<Change>> RedisBoards::changesAfter(RedisPool& reader, const std::string& after, int blockMs) {
  Reply reply = reader.run(
      Command{"XREAD", "COUNT", "1000", "BLOCK", std::to_string(blockMs), "STREAMS", streamKey_, after});
  if (!reply) return std::nullopt;
  std::vector<Change> changes;
  if (reply->type == REDIS_REPLY_NIL) return changes;
  // [[stream, [entry, ...]]]
  if (reply->type != REDIS_REPLY_ARRAY || reply->elements != 1 || reply->element[0]->type != REDIS_REPLY_ARRAY ||
      reply->element[0]->elements != 2 || reply->element[0]->element[1]->type != REDIS_REPLY_ARRAY) {
    rankLog("unexpected Redis reply for the rank change stream");
    return std::nullopt;
  }
  const redisReply& entries = *reply->element[0]->element[1];
  for (std::size_t i = 0; i < entries.elements; ++i) {
    auto change = changeOf(*entries.element[i]);
    if (!change) {
      rankLog("a rank change that this server did not write");
      return std::nullopt;
    }
    changes.push_back(std::move(*change));
  }
  return changes;
}

bool RedisBoards::load(Board board, std::span<const RankRow> rows, std::int64_t now) {
  const std::vector<RankRow> kept = rowsToRank(board, rows, now);
  const Key key = keyOf(board, now);
  if (kept.empty()) return true;
  // An absent board is filled in a private key and put in place by one
  // RENAMENX, so readers never see it half loaded.
  std::random_device seed;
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
  std::vector<Command> settle{{"PERSIST", key.name}};
  expire(settle, key);
  return !pool_.run(settle).empty();
}

bool RedisBoards::addRows(const std::string& key, const std::vector<RankRow>& rows, bool onlyMissing) {
  for (std::size_t start = 0; start < rows.size(); start += loadBatch) {
    Command add{"ZADD", key};
    if (onlyMissing) add.push_back("NX");
    for (std::size_t i = start; i < std::min(rows.size(), start + loadBatch); ++i) {
      add.push_back(storedScore(rows[i].score));
      add.push_back(member(rows[i].player));
    }
    std::vector<Command> batch{add};
    // A staging key left by a failed load goes away by itself.
    if (!onlyMissing) batch.push_back({"EXPIRE", key, "3600"});
    if (pool_.run(batch).empty()) return false;
  }
  return true;
}

}  // namespace ornaly::rank

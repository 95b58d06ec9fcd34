// The message service: the forum list and posting forum messages or feedback.
#include "server/api/Handlers.h"

#include <algorithm>

namespace ornaly::api {
namespace {

constexpr int kForum = 1;
constexpr int kFeedback = 2;
constexpr std::int64_t kMaxPage = 50;
constexpr std::int64_t kMaxIndex = 1'000'000;
// Pages are found by skipping the newer messages, so a page's work grows with
// its index: only the newest 10,000 (a thousand pages of ten) are reachable,
// and past them the list ends as it would at the oldest message.
constexpr std::int64_t kMaxDepth = 10'000;

std::string checkedGame(Call& call) {
  std::string game = call.in.text("game", 32);
  if (call.in.ok() && !validGame(game)) call.in.fail("unknown game");
  return game;
}

}  // namespace

Response messages(Call& call) {
  std::string game = checkedGame(call);
  auto type = call.in.integer("type", kForum, kFeedback);
  call.in.integer("thid", 0, 0);
  auto index = call.in.integer("index", 0, kMaxIndex);
  auto count = call.in.integer("count", 1, kMaxPage);
  if (!call.in.ok()) return invalid(call);
  // Feedback goes to the support team only.
  if (type != kForum) return failure(403, "only forum messages are listed");
  Answer answer("success");
  answer.beginArray("itemlist");
  count = std::min(count, std::max<std::int64_t>(0, kMaxDepth - index));
  if (count == 0) return success(answer);
  for (const auto& m : call.store().listMessages(game, kForum, index, static_cast<int>(count))) {
    answer.row().add("name", m.name).add("msg", m.text).add("pid", m.alias).addInt("thid", m.thid).addInt("id", m.id);
  }
  return success(answer);
}

Response messagepost(Call& call) {
  std::string game = checkedGame(call);
  std::string token = call.in.text("pid", 64);
  std::string text = call.in.text("message", call.settings().messageMax);
  auto type = call.in.integer("type", kForum, kFeedback);
  call.in.integer("thid", 0, 0);
  if (call.in.ok() && text.empty()) call.in.fail("the message is empty");
  if (!call.in.ok()) return invalid(call);
  Response refused;
  auto account = accountOf(call, token, refused);
  if (!account) return refused;
  store::NewMessage message{game, static_cast<int>(type), 0, account->id, account->name, text, call.now()};
  if (!call.store().addMessage(message)) return failure(500, "could not post the message, try again");
  return success();
}

}  // namespace ornaly::api

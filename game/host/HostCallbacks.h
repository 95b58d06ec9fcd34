#pragma once
// What each host callback does in the game, as plain functions: the exported
// JNI entry points and the headless driver's `host NAME ARGS…` command both
// come here. Every function must run on the game thread (see GameThread.h).
#include <string>
#include <string_view>
#include <vector>

namespace hostcallbacks {

// Wraps (data, command) in the response envelope and posts "httpresponse";
// an empty data text (no connection) is posted as such.
void httpResponse(const std::string& command, const std::string& data);
// Requests sent and not answered yet: the network is quiet when it is 0 (a
// script waits on it before a step whose answer others could hide). An
// answer nobody asked for (a scripted one) leaves it at 0.
void requestSent();
int requestsAwaitingAnswer();
// Posts "rankupdate" with the rank text.
void rankUpdate(const std::string& rank);
// ok: stores uid, pwd and pid in the record, saves it, posts "userloggedin"
// "1"; otherwise changes nothing and posts "userloggedin" "0".
void loginResult(const std::string& uid, const std::string& pwd, const std::string& pid, bool ok);
// Saves the record, then posts "challengestart" with no object.
void startChallenge();
// Posts "networkconnection" with "1" or "0".
void networkConnect(bool connected);

// The response envelope: {"data":…,"command":…}, compact.
std::string makeEnvelope(const std::string& command, const std::string& data);

// Delivers the callback named (with or without the "Java_com_kv_oy_FSAds_"
// prefix and the "Api", in any letter case) with script arguments. ApiHTTPResponse takes the command word and the
// rest of the line as the body; booleans are 1/0 or true/false. Returns false
// with a reason for an unknown name or missing arguments.
bool deliverByName(std::string_view name, const std::vector<std::string>& args, std::string* error);

}  // namespace hostcallbacks

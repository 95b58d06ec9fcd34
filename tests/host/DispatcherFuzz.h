#pragma once
// The online screens' answer dispatchers under arbitrary bodies: one body is
// posted as the answer to one of the command words they handle (chosen by the
// body), to the background
// score service, a visible leaderboard with a list screen, and account forms
// waiting in each of their states. Requests they send in return go nowhere.
#include <string>

void dispatchToOnlineScreens(const std::string& body);

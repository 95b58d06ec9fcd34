#pragma once
// Every outgoing host call as a table: how the game calls it, what the
// recording host must see, what the call returns with the recording host, and
// its default when the host cannot answer.
#include <functional>
#include <string>
#include <vector>

struct OutgoingCase {
  const char* hostMethod;  // null: the call looks up no method (getClassID)
  std::function<std::string()> call;
  std::string recorded;
  std::string answer;
  std::string fallback;
};

const std::vector<OutgoingCase>& outgoingCases();

// The record access the cases expect (game identifier and device key).
void useTestRecordAccess();

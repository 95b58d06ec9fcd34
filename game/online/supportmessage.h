#pragma once
// One forum message as the support screen lists it.
#include <cstdint>
#include <string>

#include "engine/core/Ref.h"

class supportmessage : public engine::Ref {
 public:
  // A message posted from this device: no id, thread or poster id yet.
  static engine::Ptr<supportmessage> create(const std::string& message, const std::string& name) {
    auto made = engine::make<supportmessage>();
    made->message = message;
    made->name = name;
    return made;
  }

  int32_t id = 0;
  std::string message;
  std::string name;
  std::string pid;
  int32_t thid = 0;
};

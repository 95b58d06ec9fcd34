#pragma once
// The online screens' way out to the host: sending a request triple and the
// account cipher. By default these are the host bridge's calls; tests put a
// recorder in their place to see what a screen sends without a host.
#include <functional>
#include <string>

struct OnlineHost {
  std::function<void(const std::string& command, const std::string& path, const std::string& body)> send;
  std::function<std::string(const std::string& text, const std::string& key1, const std::string& key2)> encrypt;
  std::function<std::string(const std::string& text, const std::string& key1, const std::string& key2)> decrypt;
};

// The one table of the run, filled with the host bridge's calls.
OnlineHost& onlineHost();
// Puts the host bridge's calls back (after a test replaced them).
void resetOnlineHost();

// Sends one request through the table.
void sendRequest(const std::string& command, const std::string& path, const std::string& body);

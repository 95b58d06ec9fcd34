#pragma once
// Which screen a run starts on: the cross-promotion screen when ads are
// supported, its pictures are all present and the host's consent value is not
// exactly "0"; the splash otherwise. The questions are asked in that order and
// only as far as needed (the consent query is a host call).
#include <functional>
#include <string>

enum class FirstScreen { Splash, CrossPromotion };

FirstScreen chooseFirstScreen(bool adSupported, const std::function<bool()>& adsReady,
                              const std::function<std::string()>& queryConsent);

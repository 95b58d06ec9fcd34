/*
 * Settles the opening screen through callbacks that run at most once each, and not at all once the
 * splash is certain.
 */
#include "game/app/FirstScreen.h"

#include "engine/core/Log.h"

FirstScreen chooseFirstScreen(bool adSupported, const std::function<bool()>& adsReady,
                              const std::function<std::string()>& queryConsent) {
  if (!adSupported || !adsReady()) return FirstScreen::Splash;
  const std::string consent = queryConsent();
  engine::logf(engine::LogLevel::Debug, "app", "consent: %s", consent.c_str());
  // An exact match: "00" still gives the promotion.
  return consent == "0" ? FirstScreen::Splash : FirstScreen::CrossPromotion;
}

// The submit screen: display name, city and country for the leaderboard, the
// account buttons, and Post / Backup / Restore Score.
#include <cstdio>
#include <cstdlib>

#include "engine/scene/Label.h"
#include "game/online/LeaderboardScene.h"
#include "game/online/TextLimits.h"
#include "game/state/gameData.h"
#include "game/ui/ScreenText.h"

namespace {

std::string image(const char* pattern) { return imageName(pattern, LeaderboardScene::pref); }

// Accepts null, so a label that could not be made is passed over.
void black(engine::Label* label) {
  if (label) label->setColor(engine::Color3B(0, 0, 0));
}

}  // namespace

// Builds the submit screen and returns its nodes, so that the caller can show and hide them
// together. The controls that other methods need later (the boxes, the status line, the login,
// post and backup buttons) are also kept in members. If the record has no device key yet, building
// the screen also asks for one.
std::vector<engine::Node*> LeaderboardScene::getSubmitLayer() {
  std::vector<engine::Node*> elements;
  const float W = static_cast<float>(screenWidth);
  const float H = static_cast<float>(screenHeight);
  const gameData* record = gameData::getData();
  // Turns a member callback into the function object a button takes. It holds a plain this, so the
  // button must not fire once the scene is gone.
  auto bind = [this](void (LeaderboardScene::*callback)(engine::Ref*)) {
    return [this, callback](engine::Ref* sender) { (this->*callback)(sender); };
  };

  elements.push_back(widgets->addScaleGraphics(W / 2 - 450, 123, 900, H - 125, image("%sboard.png")));

  auto info = engine::Label::createWithSystemFont("Enter leaderboard display info or get it from your profile",
                                                  fontName, textSize, engine::Size(500, 250),
                                                  engine::TextHAlignment::CENTER, engine::TextVAlignment::CENTER);
  info->setColor(engine::Color3B(255, 0, 0));
  addLabel(W / 2 - 100, 180, info.get());
  elements.push_back(info.get());

  loginButton = widgets->addLabelButton(W / 2 + 185, 140, bind(&LeaderboardScene::loginCallback),
                                        record->pid.empty() ? "Login" : "Logout", 0, &elements);
  // Has to be read straight after the login button is made, because the next addLabelButton call
  // creates another caption.
  loginLabel = widgets->lastButtonCaption();
  elements.push_back(loginButton);
  elements.push_back(
      widgets->addLabelButton(W / 2 + 185, 240, bind(&LeaderboardScene::syncCallback), "Sync Profile", 0, &elements));

  myScoreLabel = widgets->addLabel1(W / 2 - 230, 420, "My Score:     " + scoreText, fontName,
                                    static_cast<int>(textSize));
  black(myScoreLabel);
  elements.push_back(myScoreLabel);

  // box points at the member that receives the new control, so one loop can fill nameBox, cityBox
  // and countryBox.
  struct Field {
    const char* caption;
    float top;
    const char* placeholder;
    int maxLength;
    engine::EditBox** box;
  };
  // The rows are 107 units apart. A label takes top as it is, while its box takes H - top: with H
  // at 1280, the name label is at 520 and its box at 760.
  const Field fields[] = {{"Name:", 520, "Enter name", 20, &nameBox},
                          {"City:", 627, "Enter City", 16, &cityBox},
                          {"Country:", 734, "Enter Country", 16, &countryBox}};
  for (const Field& field : fields) {
    engine::Label* caption = widgets->addLabel1(W / 2 - 300, field.top, field.caption, fontName,
                                                static_cast<int>(textSize));
    black(caption);
    elements.push_back(caption);
    *field.box = widgets->addEditControl(W / 2 + 70, H - field.top, field.placeholder, textSize, field.maxLength);
    elements.push_back(*field.box);
  }

  // Four buttons in steps of 175 make a row of 700, centred on the screen: with W at 1000 they are
  // placed at 150, 325, 500 and 675.
  const float x0 = (W - 700) / 2;
  const float y = H - 255;
  postScoreButton = widgets->addLabelButton(x0, y, bind(&LeaderboardScene::postScoreCallback), "Post Score", 0,
                                            &elements);
  backupScoreButton = widgets->addLabelButton(x0 + 175, y, bind(&LeaderboardScene::backupCallback), "Backup Score", 0,
                                              &elements);
  engine::MenuItemImage* restore = widgets->addLabelButton(x0 + 350, y, bind(&LeaderboardScene::restoreCallback),
                                                           "Restore Score", 0, &elements);
  engine::MenuItemImage* close = widgets->addLabelButton(x0 + 525, y, bind(&LeaderboardScene::closeCallback), "Close",
                                                         0, &elements);
  for (engine::Node* button :
       {static_cast<engine::Node*>(postScoreButton), static_cast<engine::Node*>(backupScoreButton),
        static_cast<engine::Node*>(restore), static_cast<engine::Node*>(close)})
    elements.push_back(button);

  // Starts empty and green; showMessage later sets both the text and the colour.
  statusLabel = widgets->addLabel1(W / 2, H - 305, "", fontName, static_cast<int>(textSize));
  if (statusLabel) statusLabel->setColor(engine::Color3B(0, 160, 0));
  elements.push_back(statusLabel);

  // Post Score sends the device key along, so without one it is disabled together with Backup
  // Score, while login, sync and restore stay usable.
  if (record->devid.empty()) {
    postScoreButton->setEnabled(false);
    backupScoreButton->setEnabled(false);
    listenForAnswers();
    // currentScreen must be 0 or more by now; otherwise getDevKey sets silent, and userloggedin
    // would then ignore logins made from this screen.
    getDevKey(gameData::gameName);
  }
  // Fills the boxes from the saved record, so what was typed for an earlier post shows up again.
  nameBox->setText(record->name);
  cityBox->setText(record->city);
  countryBox->setText(record->country);
  return elements;
}

// Needs no player id, unlike Backup and Restore: the request is made out to the device key. It
// goes through backupdata, so one request both posts the score and stores the backup.
void LeaderboardScene::postScoreCallback(engine::Ref* /*sender*/) {
  gameData* record = gameData::getData();
  // What the player typed is kept even if the request then fails.
  // Cut to what the server takes, so the post and every later backup go through.
  record->name = utf8Prefix(nameBox ? nameBox->getText() : record->name, kNameBytes);
  // Without a box the stored value is kept, but it is still cut to the limit.
  record->city = utf8Prefix(cityBox ? cityBox->getText() : record->city, kCityBytes);
  record->country = utf8Prefix(countryBox ? countryBox->getText() : record->country, kCountryBytes);
  // Saved before anything is sent, so the outcome of the request cannot lose the player's entries.
  record->save();
  if (statusLabel) statusLabel->setString("");
  backupdata(gameData::gameName, record->devid, record->name, record->city, record->country,
             std::strtof(scoreText.c_str(), nullptr), getBackupData());
}

// Does not read the entry boxes: edits reach the record through Post Score, not here. Without a
// player id it opens the login form, and runPendingAction calls it again after the login.
void LeaderboardScene::backupCallback(engine::Ref* /*sender*/) {
  const gameData* record = gameData::getData();
  // Clears the previous outcome, so an old message is not taken for the answer to this request.
  if (statusLabel) statusLabel->setString("");
  if (record->pid.empty()) {
    openLogin(kBackupScore);
    return;
  }
  ScoreService::sendRecordBackup(getBackupData());
}

// Follows the same two passes as backupCallback, with kRestoreScore as the stored action.
void LeaderboardScene::restoreCallback(engine::Ref* /*sender*/) {
  const gameData* record = gameData::getData();
  if (statusLabel) statusLabel->setString("");
  if (record->pid.empty()) {
    openLogin(kRestoreScore);
    return;
  }
  // Reached with a player id in the record, since the backup is asked for by account and not by
  // device.
  restoreRequest(gameData::gameName, record->pid);
}

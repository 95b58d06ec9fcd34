/*
 * Runs the support screen, with a feedback form and a paged forum list under tabs, and the dialog
 * for posting to the forum, which is a second instance of the same class. Each tab's nodes are
 * built on first use and then only shown or hidden. Requests go out from the button callbacks, and
 * their answers come back through the "httpresponse" observer. Sending or posting without a stored
 * "pid" opens a login form first and remembers the action to resume. The dialog hands a posted
 * text to the list through a "forummsgposted" notification.
 */
#include "game/online/SupportScene.h"

#include "engine/platform/NotificationCenter.h"
#include "engine/runtime/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "game/host/JavaInvoke.h"
#include "game/state/gameData.h"
#include "game/ui/ScreenText.h"

// Tells init() which of the two forms to build: 0 builds the whole support screen, anything else
// leaves the node bare for getPostMessageLayer(). openPostDialog() raises it just while it creates
// the dialog.
int32_t SupportScene::ScreenView = 0;

namespace {

constexpr engine::Color4B kRed(255, 0, 0, 255);
constexpr engine::Color4B kGreen(0, 128, 0, 255);
constexpr engine::Color4B kBlue(0, 0, 255, 255);
constexpr engine::Color4B kBlack(0, 0, 0, 255);
constexpr engine::Color4B kWhite(255, 255, 255, 255);
constexpr const char* kLoadingMessages = "Loading messages...";

std::string image(const char* pattern) { return imageName(pattern, SupportScene::pref); }

engine::Ptr<engine::Label> boxedText(const std::string& text, float size, float width, float height,
                                     engine::TextHAlignment align, const engine::Color4B& color) {
  auto label = engine::Label::createWithTTF(text, GraphicsBase::fontName, size, engine::Size(width, height), align,
                                            engine::TextVAlignment::CENTER);
  label->setTextColor(color);
  return label;
}

}  // namespace

engine::Ptr<engine::Scene> SupportScene::scene() {
  auto scene = engine::Scene::create();
  if (auto screen = engine::createNode<SupportScene>()) scene->addChild(screen);
  return scene;
}

SupportScene::~SupportScene() { stopObserving(); }

bool SupportScene::init() {
  if (!initBase()) return false;
  postStatus = nullptr;
  listStatus = nullptr;
  widgets = std::make_unique<FormWidgets>(*this, FormStyle::supportScene());
  if (ScreenView == 0) getBackGroundLayer();
  return true;
}

// The observers capture this, so they must be gone before the node is. The flag makes a second
// call harmless: closing stops observing, and the destructor then finds nothing to do.
void SupportScene::stopObserving() {
  if (!observing) return;
  engine::NotificationCenter::instance().removeAllObservers(this);
  observing = false;
}

// --- support screen -----------------------------------------------------------

void SupportScene::getBackGroundLayer() {
  screens.clear();
  widgets->addScaleGraphics(0, 0, 800, 1280, image("%sbg.png"));
  widgets->addScaleGraphics(0, 0, 800, 123, image("%sheader.png"));
  pageIndex = 0;

  auto bind = [this](void (SupportScene::*callback)(engine::Ref*)) {
    return [this, callback](engine::Ref* sender) { (this->*callback)(sender); };
  };
  feedbackTab = widgets->addLabelButton1(89, 7, 0, 0, bind(&SupportScene::feedbackCallback), "Feedback", 0);
  forumTab = widgets->addLabelButton1(296, 7, 0, 0, bind(&SupportScene::forumCallback), "Forum", 0);
  closeTab = widgets->addLabelButton1(503, 7, 0, 0, bind(&SupportScene::closeCallback), "Close", 0);

  // No screen is shown yet: -1 makes the first showScreen() skip the hiding step. selectedTab
  // needs a value as well, because showScreen() resets the look of the old tab before it marks the
  // new one.
  currentScreen = -1;
  selectedTab = feedbackTab;

  auto& center = engine::NotificationCenter::instance();
  center.addObserver(
      this, [this](engine::Ref* envelope) { requestResponse(envelope); }, "httpresponse");
  center.addObserver(
      this, [this](engine::Ref* text) { forumMessagePosted(text); }, "forummsgposted");
  observing = true;
  showScreen(0);
}

// The two pictures trade places: the selected tab rests on button1 and shows button3 while
// pressed, and an unselected tab does the reverse.
void SupportScene::setTabLook(engine::MenuItemImage* tab, bool selected) {
  if (!tab) return;
  tab->setNormalImage(image(selected ? "%sbutton1.png" : "%sbutton3.png"));
  tab->setSelectedImage(image(selected ? "%sbutton3.png" : "%sbutton1.png"));
}

// Switches to screen n, where 0 is the feedback form and any other number the list. The first tap
// on Forum hides the nodes under "0", builds those under "2" and so requests the first page. A
// later tap finds "2" in the map and shows its nodes again, with the page and rows as they were
// and no new request.
void SupportScene::showScreen(int32_t n) {
  if (currentScreen != -1)
    for (engine::Node* node : screens[std::to_string(currentScreen)]) node->setVisible(false);
  currentScreen = n;
  const std::string key = std::to_string(n);
  if (auto found = screens.find(key); found != screens.end()) {
    for (engine::Node* node : found->second) node->setVisible(true);
  } else {
    screens[key] = n == 0 ? getSubmitLayer() : getListLayer();
  }
  setTabLook(selectedTab, false);
  selectedTab = n == 0 ? feedbackTab : forumTab;
  setTabLook(selectedTab, true);
}

std::vector<engine::Node*> SupportScene::getSubmitLayer() {
  std::vector<engine::Node*> objects;
  objects.push_back(widgets->addScaleGraphics(-50, 123, 900, 1155, image("%sboard.png")));
  auto prompt = boxedText("Post game feedback, new feature request to support team", 35, 600, 150,
                          engine::TextHAlignment::CENTER, kRed);
  addLabel(400, 180, prompt.get());
  objects.push_back(prompt.get());
  messageBox = widgets->addEditControlSupport(400, 800, "Tap to enter message", 31, 255);
  objects.push_back(messageBox);
  // The status line stays out of the collection: it is seen on the forum too.
  postStatus = addLabel(250, 660, "", 31);
  postStatus->setTextColor(kRed);
  objects.push_back(widgets->addLabelButton(
      600, 730, [this](engine::Ref* sender) { sendMessageCallback(sender); }, "Send", 0, &objects));
  return objects;
}

std::vector<engine::Node*> SupportScene::getListLayer() {
  std::vector<engine::Node*> objects;
  // The table asks cellSizeForTable() and numberOfCellsInTableView() for its layout, so the cell
  // size must be set, and the old messages cleared, before the table is created and loaded.
  cellSize = engine::Size(770, 125);
  objects.push_back(widgets->addScaleGraphics(-50, 123, 900, 1155, image("%sboard.png")));
  objects.push_back(widgets->addScaleGraphics(15, 135, 770, 65, image("%spopupheader.png")));
  auto title = boxedText("Messages", 31.5f, 300, 65, engine::TextHAlignment::LEFT, kWhite);
  addLabel(500, 170, title.get());
  objects.push_back(title.get());
  listStatus = addLabel(400, 640, kLoadingMessages, 28);
  listStatus->setTextColor(kRed);
  objects.push_back(listStatus);

  messages.clear();
  auto list = engine::TableView::create(this, engine::Size(770, 833));
  list->setDirection(engine::ScrollView::Direction::VERTICAL);
  list->setDelegate(this);
  list->setVerticalFillOrder(engine::TableView::VerticalFillOrder::TOP_DOWN);
  list->setPosition(15, 240);
  addChild(list, static_cast<int>(nextZ++));
  list->reloadData();
  table = list.get();
  objects.push_back(table);

  auto button = [&](float x, void (SupportScene::*callback)(engine::Ref*), const char* text) {
    auto* made = widgets->addLabelButton(
        x, 1060, [this, callback](engine::Ref* sender) { (this->*callback)(sender); }, text, 0, &objects);
    objects.push_back(made);
    return made;
  };
  prevButton = button(235, &SupportScene::prevCallback, "<<");
  nextButton = button(435, &SupportScene::nextCallback, ">>");
  button(635, &SupportScene::postMessageCallback, "Post");
  prevButton->setEnabled(false);

  // Asked for last, once the status line, table and buttons that answerMessages() updates are in
  // place.
  requestPage();
  return objects;
}

void SupportScene::feedbackCallback(engine::Ref* /*sender*/) { showScreen(0); }

void SupportScene::forumCallback(engine::Ref* /*sender*/) { showScreen(2); }

void SupportScene::closeCallback(engine::Ref* /*sender*/) {
  // Observing ends before the scene is popped, so an answer still on its way no longer reaches a
  // screen that is leaving.
  stopObserving();
  engine::Director::getInstance()->popScene();
  javaInvoke::showAds(1);
}

// --- forum pages ----------------------------------------------------------------

void SupportScene::requestPage() { getMessages(gameData::supportID, kForumMessage, 0, pageIndex, kPageSize); }

void SupportScene::prevCallback(engine::Ref* /*sender*/) {
  // Steps back a full page but stops at 0: an index smaller than kPageSize would go negative and
  // is clamped, and at 0 the button is disabled because nothing comes before.
  pageIndex = pageIndex - kPageSize < 0 ? 0 : pageIndex - kPageSize;
  if (pageIndex == 0 && prevButton) prevButton->setEnabled(false);
  if (listStatus) listStatus->setString(kLoadingMessages);
  requestPage();
}

void SupportScene::nextCallback(engine::Ref* /*sender*/) {
  // Moves on by the rows actually held, not by kPageSize: from index 20 with 7 rows the next
  // request starts at 27. When a page comes back empty, answerMessages() keeps the old rows and
  // disables this button.
  pageIndex += static_cast<int32_t>(messages.size());
  if (listStatus) listStatus->setString(kLoadingMessages);
  requestPage();
  if (prevButton) prevButton->setEnabled(true);
}

// Puts the player's own post at the top of the list at once, under the stored name, without
// waiting for the server's answer. An empty text is ignored.
void SupportScene::forumMessagePosted(engine::Ref* text) {
  const std::string& posted = notificationText(text);
  if (posted.empty()) return;
  messages.insert(messages.begin(), supportmessage::create(posted, gameData::getData()->name));
  if (table) table->reloadData();
}

engine::Size SupportScene::cellSizeForTable(engine::TableView* /*table*/) { return cellSize; }

ssize_t SupportScene::numberOfCellsInTableView(engine::TableView* /*table*/) {
  return static_cast<ssize_t>(messages.size());
}

engine::Ptr<engine::TableViewCell> SupportScene::tableCellAtIndex(engine::TableView* /*table*/, ssize_t idx) {
  auto cell = engine::TableViewCell::create();
  // An index outside the list gets an empty cell, so the lookup below stays within messages.
  if (idx < 0 || static_cast<size_t>(idx) >= messages.size()) return cell;
  const supportmessage& entry = *messages[static_cast<size_t>(idx)];

  auto stripe = engine::Sprite::create(image(idx % 2 == 0 ? "%sliststripe2.png" : "%sliststripe1.png"));
  const engine::Size picture = stripe->getContentSize();
  // Stretches the picture to fill the cell: one of 385 by 25 in a cell of 770 by 125 is scaled by
  // 2 and 5. A picture without a size is left alone, which avoids dividing by zero.
  if (picture.width > 0 && picture.height > 0) {
    stripe->setScaleX(cellSize.width / picture.width);
    stripe->setScaleY(cellSize.height / picture.height);
  }
  stripe->setAnchorPoint(engine::Vec2(0, 0));
  stripe->setPosition(0, 0);
  cell->addChild(stripe, 1);

  auto name = boxedText(entry.name + " >", 24.5f, 290, 125, engine::TextHAlignment::LEFT, kBlue);
  name->setPosition(160, 62.5f);
  cell->addChild(name, 2);
  auto text = boxedText(entry.message, 24.5f, 580, 125, engine::TextHAlignment::LEFT, kBlack);
  text->setPosition(480, 62.5f);
  cell->addChild(text, 3);
  return cell;
}

// --- sending --------------------------------------------------------------------

void SupportScene::sendFeedback() {
  // Clears the previous outcome before a new attempt. This runs from the Send button and again
  // from answerLogin() once a login succeeds; an empty message box sends nothing.
  if (postStatus) {
    postStatus->setVisible(true);
    postStatus->setString("");
  }
  if (messageBox && !messageBox->getText().empty())
    createMessage(gameData::supportID, gameData::getData()->pid, kFeedback, 0, messageBox->getText());
}

// Without a "pid" the message is not lost: it stays in the box while the login form is open, and
// answerLogin() calls sendFeedback() when the login is accepted.
void SupportScene::sendMessageCallback(engine::Ref* /*sender*/) {
  if (!gameData::getData()->pid.empty())
    sendFeedback();
  else
    openLoginForm(kSendFeedback);
}

void SupportScene::postMessageCallback(engine::Ref* /*sender*/) {
  if (!gameData::getData()->pid.empty())
    openPostDialog(true);
  else
    openLoginForm(kOpenPostDialog);
}

// The Post button opens the dialog zoomed; answerLogin() opens it directly after a login. The two
// ways differ in how the dialog is placed and in who keeps dialogOpen up to date.
void SupportScene::openPostDialog(bool zoomed) {
  // The flag must be 1 while init() runs, or the dialog would build a whole support screen inside
  // itself. It goes back to 0 before the null check, so a failed creation cannot affect the next
  // screen.
  ScreenView = 1;
  auto dialog = engine::createNode<SupportScene>();
  ScreenView = 0;
  if (!dialog) return;
  dialog->getPostMessageLayer();
  if (zoomed) {
    dialog->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    showDialogZoomed(this, dialog.get());
    return;
  }
  // Centres the dialog over this screen: widths of 800 and 600 give 400 - 300 = 100, and equal
  // sizes give 0.
  dialog->setPosition(static_cast<float>(screenWidth / 2 - dialog->screenWidth / 2),
                      static_cast<float>(screenHeight / 2 - dialog->screenHeight / 2));
  dialogOpen = true;
  // Lets closeDlgCallback() clear dialogOpen on this screen when the dialog goes.
  dialog->dialogOwner = this;
  addChild(dialog, static_cast<int>(getChildrenCount()) + 1);
}

void SupportScene::openLoginForm(int32_t action) {
  auto form = LoginDialog::create();
  if (!form) return;
  form->getLoginLayer(false);
  // Kept until answerLogin() accepts a login, which takes the action, resets it to kNoAction and
  // then carries it out. If the form cannot be created, the earlier value stays.
  pendingAction = action;
  LoginDialog::showZoomedOver(*this, form.get());
  loginDialog = form.get();
}

// Guards answerLogin(), since "httpresponse" delivers login answers whatever form they belong to.
// The form must still be a child of this screen, not be closing, and be on its login action.
bool SupportScene::loginFormOpen() const {
  return loginDialog && loginDialog->getParent() == this && !loginDialog->isClosing() &&
         loginDialog->currentAction == LoginDialog::kLogin;
}

// --- post dialog ----------------------------------------------------------------

void SupportScene::getPostMessageLayer() {
  // Makes requestResponse() stop after connection errors and "messagepost", so list, login and key
  // answers are left to the screen below. listStatus stays null here, which sends connection
  // errors to postStatus.
  isPostDialog = true;
  widgets->addScaleGraphics(-50, 123, 900, 1155, image("%sboard.png"));
  auto prompt = boxedText("Post game tips tricks in forum", 35, 600, 150, engine::TextHAlignment::CENTER, kRed);
  addLabel(400, 180, prompt.get());
  messageBox = widgets->addEditControlSupport(400, 840, "Tap to Enter Message", 31, 115);
  postStatus = addLabel(250, 600, "", 31);
  postStatus->setTextColor(kRed);
  widgets->addLabelButton(
      400, 650, [this](engine::Ref* sender) { postMessageDlgCallback(sender); }, "Post", 0);
  widgets->addLabelButton(
      610, 650, [this](engine::Ref* sender) { closeDlgCallback(sender); }, "Close", 0);
  engine::NotificationCenter::instance().addObserver(
      this, [this](engine::Ref* envelope) { requestResponse(envelope); }, "httpresponse");
  observing = true;
}

void SupportScene::postMessageDlgCallback(engine::Ref* /*sender*/) {
  if (!messageBox || messageBox->getText().empty()) return;
  const std::string text = messageBox->getText();
  createMessage(gameData::supportID, gameData::getData()->pid, kForumMessage, 0, text);
  // Reaches the support screen's forumMessagePosted(), which shows the text in the list. It is
  // posted right after the request, so the row appears even before the outcome is known.
  engine::NotificationCenter::instance().postText("forummsgposted", text);
}

void SupportScene::closeDlgCallback(engine::Ref* /*sender*/) {
  // The owner is set when the dialog was opened without zoom, and is told first. Removal comes
  // last because it may release this node, after which its members must not be touched.
  if (dialogOwner) dialogOwner->dialogOpen = false;
  stopObserving();
  removeDialogZoomed(this);
}

void SupportScene::editBoxTextChanged(engine::EditBox* box, const std::string& text) {
  if (box && box == messageBox) box->setText(text);
}

void SupportScene::inspect(engine::JsonWriter& out) const {
  GraphicsBase::inspect(out);
  out.Key("supportScreen");
  out.Int(currentScreen);
  out.Key("pageIndex");
  out.Int(pageIndex);
  out.Key("messages");
  out.Int(static_cast<int>(messages.size()));
}

// A missing label is skipped, because answers can arrive before the forum tab has been opened,
// when listStatus is still null.
void SupportScene::showStatus(engine::Label* label, const std::string& text, bool error) {
  if (!label) return;
  label->setString(text);
  label->setTextColor(error ? kRed : kGreen);
}

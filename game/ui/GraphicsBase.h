#pragma once
// The base layer of every screen and dialog of the game.
//
// Artwork is placed in design units measured from the top-left corner of the
// screen (or of the dialog) with y growing downwards: images and buttons by
// their top-left corner, labels by their centre. Nodes added without a layer
// are stacked in the order they were created. The base also provides the
// credit roll-up, the rising message bubble, the big-win star burst, the
// zoomed opening and closing of dialogs with the owner's dialogOpen gate,
// and the screen's part of the scene dump.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/scene/Label.h"
#include "engine/scene/LabelBMFont.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/MenuItem.h"
#include "game/ui/ScreenHandle.h"

// One coin of the star burst, kept by the screen until the next burst or its
// own end.
class stardetail : public engine::Ref {
 public:
  explicit stardetail(engine::Ptr<engine::Sprite> sprite) : coin(std::move(sprite)) {}
  engine::Ptr<engine::Sprite> coin;
};

// An image name that may be left out: a null pointer or "" means "none".
struct OptionalImage {
  OptionalImage() = default;
  OptionalImage(std::nullptr_t) {}
  OptionalImage(const char* name) : file(name ? name : "") {}
  OptionalImage(std::string name) : file(std::move(name)) {}
  std::string file;
};

class GraphicsBase : public engine::Layer {
 public:
  using ButtonAction = engine::MenuItem::Callback;

  // Font of every text label that does not ask for the advert font.
  static constexpr const char* fontName = "Arial Bold";
  // Bitmap font of every bitmap-font label.
  static constexpr const char* BMfontName = "fonts/font.fnt";
  // Font of the video poker's digit displays.
  static constexpr const char* digitFontName = "Arial Bold";
  // The one TrueType file a creator may ask for by name.
  static constexpr const char* advertFontFile = "fonts/advertregular.ttf";
  // The screen that shows the credits now; code that changes the credits
  // elsewhere tells it through notificationScore. Reads as null once that
  // screen is gone.
  static ScreenHandle<GraphicsBase> scoreCallBack;

  ~GraphicsBase() override;

  // Full-screen set-up: the area is the visible size.
  bool initBase();
  // Dialog set-up: the area, and the layer itself, are w × h.
  bool initBase(float w, float h);

  // --- creators (x, y from the area's top-left, y down) ------------------
  engine::Sprite* addGraphics(float x, float y, const std::string& imageFile, engine::Node* layer = nullptr);
  // selectedImage defaults to the normal image, disabledImage to the
  // selected one. The action does not run while this screen's dialogOpen is set.
  engine::MenuItemImage* addButton(float x, float y, const OptionalImage& normalImage,
                                   const OptionalImage& selectedImage, const OptionalImage& disabledImage,
                                   ButtonAction action, engine::Node* layer = nullptr);
  template <class T>
  engine::MenuItemImage* addButton(float x, float y, const OptionalImage& normalImage,
                                   const OptionalImage& selectedImage, const OptionalImage& disabledImage,
                                   void (T::*callback)(engine::Ref*), engine::Node* layer = nullptr) {
    T* self = static_cast<T*>(this);
    return addButton(
        x, y, normalImage, selectedImage, disabledImage,
        [self, callback](engine::Ref* sender) { (self->*callback)(sender); }, layer);
  }
  engine::Label* addLabel(float x, float y, const std::string& text, const std::string& fontFile, float size,
                          engine::Node* layer = nullptr);
  engine::Label* addLabel(float x, float y, const std::string& text, float size, engine::Node* layer = nullptr);
  void addLabel(float x, float y, engine::Label* label, engine::Node* layer = nullptr);
  engine::LabelBMFont* addBMLabel(float x, float y, const std::string& text, float size, engine::Node* layer = nullptr);
  engine::LabelBMFont* addBMDigitLabel(float x, float y, const std::string& text, float size,
                                       engine::Node* layer = nullptr);

  // --- effects -------------------------------------------------------------
  // Rolls a number display to target over the given frames.
  void updateLabelText(engine::LabelBMFont* label, double target, int frames);
  // A white text at (x, y) that rises by rise + 50 units over 3 s and goes;
  // it stays above every other child, also ones added while it rises.
  engine::Label* showMessageBubble(float x, float y, const std::string& text, float size, float rise);
  // A refusal ("not enough credits"): a message bubble outlined in black so
  // it reads over artwork and pay lines; a new refusal replaces the last.
  engine::Label* showRefusalBubble(float x, float y, const std::string& text, float size, float rise);
  void showStarBurstIncrement(float x, float y, const std::string& text, float size, int amount);

  // --- dialogs -------------------------------------------------------------
  // Centres the dialog on its owner, gates the owner's buttons and zooms it in.
  static void showDialogZoomed(GraphicsBase* owner, GraphicsBase* dialog);
  // Opens the owner's buttons again, zooms the dialog out and removes it.
  static void removeDialogZoomed(GraphicsBase* dialog);

  // --- hooks screens override ---------------------------------------------
  virtual std::string getBackupData() { return ""; }
  virtual bool restoreData(const std::string& /*data*/) { return true; }
  // kind 1: rank text changed; kind 3: credits text changed ("%.0f").
  virtual void notificationScore(int /*kind*/, const std::string& /*value*/) {}
  // Screens react to the Back key by overriding onKeyReleased; initBase has
  // turned key events on.

  // The dump's "state": "screen", "credits" and "dialog". Screens that add
  // keys call this first.
  void inspect(engine::JsonWriter& out) const override;

  // Placement rule: where the centre of a w × h image whose top-left corner
  // is at (x, y) goes, and where a label's centre at (x, y) goes.
  engine::Vec2 imagePosition(float x, float y, const engine::Size& content) const;
  engine::Vec2 labelPosition(float x, float y) const;

  // The open dialog over this screen, or null.
  GraphicsBase* openDialog() const;
  // True while this dialog zooms out after removeDialogZoomed.
  bool isClosing() const;
  // What handles to this screen check (ScreenHandle).
  const ScreenLife& life() const { return life_; }

  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  float scaleX = 1;
  float scaleY = 1;
  engine::Size visibleSize;
  engine::Vec2 visibleOrigin;
  float areaWidth = 0;
  float areaHeight = 0;
  uint32_t nextZ = 0;
  bool dialogOpen = false;
  // For a dialog, the screen that opened it (null once that screen is gone).
  ScreenHandle<GraphicsBase> dialogOwner;

  double rollTarget = 0;
  double rollStep = 0;
  int32_t rollFramesLeft = 0;
  // Retained, so a display removed mid-roll is never written after it is gone.
  engine::Ptr<engine::LabelBMFont> rollLabel;

  engine::LabelBMFont* burstCountLabel = nullptr;
  engine::Label* burstTextLabel = nullptr;
  int32_t burstCurrent = 0;
  int32_t burstTarget = 0;
  std::vector<engine::Ptr<stardetail>> burstCoins;

 private:
  ScreenLife life_;
  bool initArea(float w, float h, float scaleXValue, float scaleYValue);
  // Adds by the z-order rule.
  void place(engine::Node* node, engine::Node* layer);
  engine::Label* makeLabel(const std::string& text, const std::string& font, float size);
  engine::LabelBMFont* makeBMLabel(float x, float y, const std::string& text, float scale, engine::Node* layer);
  void rollStepFrame(float dt);
  void burstCountFrame(float dt);
  void startCoinBurst();
  void flyCoins(float dt);
};

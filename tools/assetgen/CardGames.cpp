// The card games' folder "videopoker/": the 52 card faces and the card backs,
// the video poker machine (screen, console, displays, buttons, rules) and the
// between-cards table, whose black labels sit on ivory plaques over the felt.
#include "Art.h"

#include <cmath>
#include <string>
#include <vector>

namespace assetgen {

namespace {

const std::string folder = "videopoker/";
// Faces, backs and the frames on the between-cards table share this size. Many positions inside
// the faces are fixed numbers that fit it, so it cannot be changed alone.
constexpr int cardW = 130, cardH = 182;

// suit must be 0 to 3. The order matters beyond this table: redSuit() takes 1 and 3 as red, and
// cards() writes suit + 1 into the file name.
const char* suitGlyph(int suit) {
    static const char* glyphs[] = {"\xE2\x99\xA3", "\xE2\x99\xA5", "\xE2\x99\xA0", "\xE2\x99\xA6"};
    return glyphs[suit];
}
bool redSuit(int suit) { return suit == 1 || suit == 3; }
// rank number 0 (Deuce) .. 12 (Ace)
std::string rankText(int rank) {
    static const char* names[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
    return names[rank];
}

// The outline is stroked first and the fill then covers its inner half, leaving a 1 pixel edge.
// The inset of 1 gives the outer half room on the canvas.
void cardBlank(cairo_t* cr) {
    roundedRect(cr, 1, 1, cardW - 2, cardH - 2, 12);
    setColor(cr, rgb(0x3a3020));
    cairo_set_line_width(cr, 2);
    cairo_stroke_preserve(cr);
    fillWith(cr, linear(0, 0, 0, cardH, rgb(0xffffff), rgb(0xf3efe4)));
}

// Moving the origin to the pip's position first makes the half turn happen around the pip itself,
// so a flipped pip stays in place.
void pip(cairo_t* cr, int suit, double x, double y, double size, bool flipped) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    if (flipped) cairo_rotate(cr, M_PI);
    TextStyle t;
    t.face = Face::Symbols;
    t.size = size;
    t.fill = redSuit(suit) ? rgb(0xc8102e) : rgb(0x151515);
    drawText(cr, suitGlyph(suit), 0, 0, t);
    cairo_restore(cr);
}

void cornerIndex(cairo_t* cr, int suit, int rank) {
    // The second pass puts the origin in the lower right corner and turns the frame by half a
    // turn. The same drawing code then serves both corners: the rank at (18, 20) lands at (112,
    // 162).
    for (int corner = 0; corner < 2; ++corner) {
        cairo_save(cr);
        if (corner) {
            cairo_translate(cr, cardW, cardH);
            cairo_rotate(cr, M_PI);
        }
        TextStyle t;
        t.size = 26;
        t.fill = redSuit(suit) ? rgb(0xc8102e) : rgb(0x151515);
        // The limit is there for "10", the one rank with two characters.
        t.maxWidth = 28;
        drawText(cr, rankText(rank), 18, 20, t);
        // The frame is already turned for the second corner, so the pip must not be flipped again.
        pip(cr, suit, 18, 44, 20, false);
        cairo_restore(cr);
    }
}

void cardFace(cairo_t* cr, int suit, int rank) {
    cardBlank(cr);
    cornerIndex(cr, suit, rank);
    // Maps rank 0 to 12 onto value 2 to 14. The Ace (14) and the court cards (11 to 13) return
    // early, so the pip layout below sees 2 to 10.
    const int value = rank + 2;
    if (value == 14) {
        pip(cr, suit, cardW / 2.0, cardH / 2.0, 76, false);
        return;
    }
    if (value >= 11) {
        roundedRect(cr, 32, 30, 66, 122, 8);
        fillWith(cr, linear(0, 30, 0, 152, redSuit(suit) ? rgb(0xffe6e6) : rgb(0xe6ecff),
                            redSuit(suit) ? rgb(0xf4b8b8) : rgb(0xb8c4f0)));
        // The path is laid again so that the gold rim can be stroked on top of the fill.
        roundedRect(cr, 32, 30, 66, 122, 8);
        strokeWith(cr, goldPattern(0, 30, 0, 152), 3);
        TextStyle t;
        t.face = Face::SerifBold;
        t.size = 56;
        t.gold = true;
        t.outline = 3;
        t.outlineColor = redSuit(suit) ? rgb(0x7a0010) : rgb(0x101040);
        drawText(cr, rankText(rank), cardW / 2.0, 76, t);
        pip(cr, suit, cardW / 2.0, 124, 30, false);
        // a small crown over the King, a jewel over the Queen
        if (value == 13) {
            cairo_move_to(cr, 53, 48);
            cairo_line_to(cr, 55, 38);
            cairo_line_to(cr, 60, 44);
            cairo_line_to(cr, 65, 36);
            cairo_line_to(cr, 70, 44);
            cairo_line_to(cr, 75, 38);
            cairo_line_to(cr, 77, 48);
            cairo_close_path(cr);
            fillWith(cr, goldPattern(53, 36, 77, 48));
        }
        return;
    }
    // pips in the usual arrangement: columns 0..2, rows 0..6
    std::vector<std::pair<double, double>> at;
    auto add = [&](std::initializer_list<std::pair<double, double>> l) { at.insert(at.end(), l); };
    // Each pair is a column and a row. Fractional rows set a pip midway between two others, as 1.5
    // does between rows 0 and 3. The value 10 is handled by the default case.
    switch (value) {
        case 2: add({{1, 0}, {1, 6}}); break;
        case 3: add({{1, 0}, {1, 3}, {1, 6}}); break;
        case 4: add({{0, 0}, {2, 0}, {0, 6}, {2, 6}}); break;
        case 5: add({{0, 0}, {2, 0}, {1, 3}, {0, 6}, {2, 6}}); break;
        case 6: add({{0, 0}, {2, 0}, {0, 3}, {2, 3}, {0, 6}, {2, 6}}); break;
        case 7: add({{0, 0}, {2, 0}, {1, 1.5}, {0, 3}, {2, 3}, {0, 6}, {2, 6}}); break;
        case 8: add({{0, 0}, {2, 0}, {1, 1.5}, {0, 3}, {2, 3}, {1, 4.5}, {0, 6}, {2, 6}}); break;
        case 9: add({{0, 0}, {2, 0}, {0, 2}, {2, 2}, {1, 3}, {0, 4}, {2, 4}, {0, 6}, {2, 6}}); break;
        default: add({{0, 0}, {2, 0}, {1, 1}, {0, 2}, {2, 2}, {0, 4}, {2, 4}, {1, 5}, {0, 6}, {2, 6}}); break;
    }
    // Turns the grid into pixels: columns fall at x 45, 65 and 85, with 65 the card's centre, and
    // rows run from y 38 to about 144. Pips below the middle are turned upside down; row 3 itself
    // stays upright.
    for (auto [c, r] : at) pip(cr, suit, 45 + c * 20, 38 + r * 17.7, 26, r > 3);
}

void cardBack(cairo_t* cr, uint32_t color) {
    cardBlank(cr);
    roundedRect(cr, 8, 8, cardW - 16, cardH - 16, 8);
    const Color c = rgb(color);
    fillWith(cr, linear(0, 8, 0, cardH - 8, mix(c, rgb(0xffffff), 0.2), mix(c, rgb(0x000000), 0.35)));
    // The lattice lines run past the inner panel, so they are clipped to it. The restore then
    // lifts the clip for the rim and the medallion.
    cairo_save(cr);
    roundedRect(cr, 8, 8, cardW - 16, cardH - 16, 8);
    cairo_clip(cr);
    setColor(cr, rgb(0xffe7a0, 0.35));
    cairo_set_line_width(cr, 1.5);
    // Each step adds two lines at 45 degrees, leaning opposite ways. A line moves sideways by
    // cardH on its way down, so the loop starts that far to the left to reach the lower left
    // corner.
    for (double s = -cardH; s < cardW + cardH; s += 12) {
        cairo_move_to(cr, s, 0);
        cairo_line_to(cr, s + cardH, cardH);
        cairo_move_to(cr, s + cardH, 0);
        cairo_line_to(cr, s, cardH);
    }
    // One stroke for the whole lattice keeps the half-transparent colour even; separate strokes
    // would darken each crossing.
    cairo_stroke(cr);
    cairo_restore(cr);
    // Clipping used up the earlier path, so the panel is laid again. Outside the clip the rim
    // shows its full width of 3.
    roundedRect(cr, 8, 8, cardW - 16, cardH - 16, 8);
    strokeWith(cr, goldPattern(0, 8, 0, cardH - 8), 3);
    circlePath(cr, cardW / 2.0, cardH / 2.0, 30);
    fillWith(cr, goldPattern(35, 61, 70, 121));
    // A disc of radius 24 over one of 30 leaves a gold ring 6 pixels wide around the letter.
    circlePath(cr, cardW / 2.0, cardH / 2.0, 24);
    fillWith(cr, radial(60, 84, 2, 26, mix(c, rgb(0xffffff), 0.3), mix(c, rgb(0x000000), 0.4)));
    TextStyle t;
    t.face = Face::SerifBold;
    t.size = 34;
    t.gold = true;
    drawText(cr, "O", cardW / 2.0, cardH / 2.0, t);
}

void cards(AssetSet& set) {
    for (int suit = 0; suit < 4; ++suit)
        for (int rank = 0; rank < 13; ++rank) {
            Canvas c(cardW, cardH);
            cardFace(c.cr(), suit, rank);
            // The name is c, then suit + 1, then rank + 2. Suit 0 with rank 0 gives c12.png, and
            // suit 3 with the Ace gives c414.png.
            set.png(folder + "c" + std::to_string(suit + 1) + std::to_string(rank + 2) + ".png", c);
        }
    // The position in this array sets the number in the file name, so reordering the colours
    // changes which back each file holds.
    const uint32_t backs[] = {palette::ruby, palette::sapphire, palette::emerald, 0x2a2a2a};
    for (int i = 0; i < 4; ++i) {
        Canvas c(cardW, cardH);
        cardBack(c.cr(), backs[i]);
        set.png(folder + "cardback" + std::to_string(i + 1) + ".png", c);
    }
}

TextStyle buttonText(double size) {
    TextStyle t;
    t.size = size;
    t.fill = rgb(0xffffff);
    t.outline = 4;
    t.outlineColor = rgb(0x000000, 0.55);
    return t;
}

// Each button is drawn three times from one row of the table: normal, pressed and disabled. The
// hold buttons, the menu icons and the close button follow.
void machineButtons(AssetSet& set) {
    struct {
        const char* stem;
        const char* pressed;
        const char* disabled;
        const char* text;
        uint32_t color;
        int w, h;
    } buttons[] = {{"cashout1", "cashout1press", "cashout1disabled", "CASH OUT", palette::emerald, 170, 110},
                   {"bet1", "bet1pressed", "bet1disabled", "BET", palette::sapphire, 170, 110},
                   {"betmax", "betmaxpressed", "betmaxdisabled", "BET MAX", 0x8a2be2, 170, 110},
                   {"deal", "dealpressed", "dealdisabled", "DEAL", palette::ruby, 224, 136}};
    for (auto b : buttons) {
        // The deal button is picked out by its stem because it carries two lines of text, while
        // labelledButton() draws one.
        const bool deal = std::string(b.stem) == "deal";
        for (int state = 0; state < 3; ++state) {
            ButtonLook look{rgb(b.color)};
            // State 1 is pressed and 2 is disabled; the name chosen below must follow the same
            // numbering.
            look.pressed = state == 1;
            look.disabled = state == 2;
            look.radius = 24;
            look.rim = 5;
            const std::string name = folder + (state == 0 ? b.stem : state == 1 ? b.pressed : b.disabled) + ".png";
            if (!deal) {
                labelledButton(set, name, b.w, b.h, b.text, look, buttonText(32));
                continue;
            }
            // one button deals and draws
            Canvas c(b.w, b.h);
            buttonBody(c.cr(), 0, 0, b.w, b.h, look);
            TextStyle big = buttonText(48), small = buttonText(24);
            // This path bypasses labelledButton(), so the grey used there for disabled captions is
            // repeated here.
            if (look.disabled) big.fill = small.fill = rgb(0xd8d8d8);
            drawText(c.cr(), "DEAL", b.w / 2.0, 56, big);
            drawText(c.cr(), "/ DRAW", b.w / 2.0, 96, small);
            set.png(name, c);
        }
    }
    // The two loops give lock.png, lockdisable.png, unlock.png and unlockdisable.png. The locked
    // pair reads HELD on green, the other HOLD on amber.
    for (int locked = 0; locked <= 1; ++locked)
        for (int disabled = 0; disabled <= 1; ++disabled) {
            ButtonLook look{locked ? rgb(0x13a84a) : rgb(0xd88a00)};
            look.disabled = disabled;
            look.radius = 12;
            look.rim = 3;
            const std::string name = std::string(locked ? "lock" : "unlock") + (disabled ? "disable" : "") + ".png";
            labelledButton(set, folder + name, 76, 40, locked ? "HELD" : "HOLD", look, buttonText(20));
        }
    const struct {
        const char* name;
        // This string selects the drawing in menuIcon(). That function compares three names and
        // draws the speech bubble for any other, which is how "chat" works.
        const char* icon;
    } icons[] = {{"star41.png", "trophy"}, {"setting41.png", "gear"}, {"help41.png", "help"}, {"chat41.png", "chat"}};
    for (auto i : icons) {
        Canvas c(80, 80);
        ButtonLook look{rgb(0x3a1040)};
        look.radius = 18;
        look.rim = 4;
        buttonBody(c.cr(), 0, 0, 80, 80, look);
        menuIcon(c.cr(), 40, 38, 1.2, i.icon);
        set.png(folder + i.name, c);
    }
    closeButton(set, folder + "closebutton.png", 64, false);
}

// A console plate with a number window across its middle.
void display(AssetSet& set, const std::string& name, int w, int h) {
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    panel(cr, 0, 0, w, h, 18, rgb(0x4a1460), rgb(0x1a0626), 4);
    // The window is 72 high and centred: on a plate 110 high it runs from y 19 to 91, on one of
    // 120 from 24 to 96.
    displayWindow(cr, 12, h / 2.0 - 36, w - 24, 72, 14);
    set.png(folder + name, c);
}

void machine(AssetSet& set) {
    Canvas bg(800, 1280);
    backdrop(bg.cr(), 800, 1280, rgb(0x1a2a5a), rgb(0x05060f), 0.05);
    set.png(folder + "gamebg.png", bg, Kind::Background);

    Canvas banner(800, 170);
    cairo_t* b = banner.cr();
    cairo_rectangle(b, 0, 0, 800, 164);
    fillWith(b, linear(0, 0, 0, 164, rgb(0x2a0a40), rgb(0x0c0418)));
    cairo_rectangle(b, 0, 160, 800, 10);
    fillWith(b, goldPattern(0, 160, 0, 170));
    // Thirty lamps, 26.3 apart, run from x 18 to about 781 and so leave nearly equal margins on
    // the 800 wide banner. The highlight sits one pixel up and left of each lamp's centre.
    for (int i = 0; i < 30; ++i) {
        const double x = 18 + i * 26.3;
        circlePath(b, x, 18, 4);
        fillWith(b, radial(x - 1, 17, 0, 4, rgb(0xfffbe8), rgb(0xf0a820)));
    }
    set.png(folder + "banner.png", banner);

    Canvas title(640, 80);
    TextStyle t;
    t.face = Face::SerifBold;
    t.size = 66;
    t.gold = true;
    t.outline = 3;
    t.outlineColor = rgb(0x1a0a00);
    t.shadow = 4;
    t.maxWidth = 600;
    drawText(title.cr(), "VIDEO POKER", 320, 40, t);
    set.png(folder + "videopokertext.png", title);

    // the card screen; the line of pays sits above the raised cards
    Canvas screen(800, 436);
    cairo_t* s = screen.cr();
    cairo_rectangle(s, 0, 0, 800, 436);
    fillWith(s, goldPattern(0, 0, 0, 436));
    // The blue field is inset by 8 pixels at the sides and 6 at top and bottom, and the gold
    // beneath shows there as a frame.
    cairo_rectangle(s, 8, 6, 784, 424);
    fillWith(s, radial(400, 200, 20, 520, rgb(0x0f3a7a), rgb(0x040a22)));
    TextStyle pays;
    pays.size = 17;
    pays.fill = rgb(0xffe08a);
    pays.maxWidth = 760;
    // These pays are plain text, and rules() holds the same numbers in a table of its own. A
    // change to one has to be made in the other.
    drawText(s, "ROYAL FLUSH 250  \xC2\xB7  STRAIGHT FLUSH 50  \xC2\xB7  4 OF A KIND 20  \xC2\xB7  FULL HOUSE 15", 400,
             26, pays);
    drawText(s,
             "FLUSH 8  \xC2\xB7  STRAIGHT 7  \xC2\xB7  3 OF A KIND 6  \xC2\xB7  TWO PAIR 5  \xC2\xB7  PAIR 2"
             "   (\xC3\x97 BET)",
             400, 50, pays);
    set.png(folder + "screen.png", screen);

    Canvas shine(800, 436);
    cairo_t* sh = shine.cr();
    // The shine is a separate layer the size of the screen. Its corners use the inner field's
    // edges (x 8, y 6 and 430), so it stays off the gold frame when laid over it.
    cairo_move_to(sh, 8, 6);
    cairo_line_to(sh, 360, 6);
    cairo_line_to(sh, 120, 430);
    cairo_line_to(sh, 8, 430);
    cairo_close_path(sh);
    fillWith(sh, linear(0, 0, 300, 300, rgb(0xffffff, 0.10), rgb(0xffffff, 0.0)));
    set.png(folder + "screenshine.png", shine);

    // console under the screen; it starts at y 606
    Canvas console(800, 674);
    cairo_t* c = console.cr();
    // With its top at y 606, a height of 674 brings the console exactly to the bottom of the 1280
    // high background.
    cairo_rectangle(c, 0, 0, 800, 674);
    fillWith(c, linear(0, 0, 0, 674, rgb(0x2a0a40), rgb(0x08030f)));
    cairo_rectangle(c, 0, 0, 800, 6);
    fillWith(c, goldPattern(0, 0, 0, 6));
    displayWindow(c, 20, 46, 760, 56, 14);
    roundedRect(c, 14, 400, 772, 150, 22);
    setColor(c, rgb(0x000000, 0.3));
    cairo_fill(c);
    set.png(folder + "bottompanel.png", console, Kind::Background);

    display(set, "gamedisplay.png", 236, 110);
    display(set, "paiddisplay.png", 230, 120);
    display(set, "betdisplay.png", 176, 120);
    display(set, "creditdisplay.png", 312, 120);
}

void rules(AssetSet& set) {
    Canvas c(700, 765);
    cairo_t* cr = c.cr();
    panel(cr, 0, 0, 700, 765, 28, rgb(0xfff8e6), rgb(0xf0dfb8), 9);
    TextStyle title;
    title.face = Face::SerifBold;
    title.size = 40;
    title.fill = rgb(0x7a1030);
    drawText(cr, "VIDEO POKER", 350, 56, title);
    TextStyle line;
    line.face = Face::Sans;
    line.size = 23;
    line.fill = rgb(palette::ink);
    line.maxWidth = 620;
    const char* steps[] = {"1.  Tap BET (20 to 100) or BET MAX (100).", "2.  Tap DEAL for five cards.",
                           "3.  Tap the cards you want to keep: they rise.", "4.  Tap DRAW to replace the others.",
                           "Your final hand pays the bet times:"};
    for (int i = 0; i < 5; ++i) {
        const TextSize size = measure(cr, steps[i], line);
        // The x passed here is the middle of the text. Adding half the measured width to 50 makes
        // the lines start at the same left edge, so measure() must get the same style as the
        // drawing.
        drawTextBaseline(cr, steps[i], 50 + size.width / 2, 124 + i * 40, line);
    }
    const struct {
        const char* hand;
        int pays;
    } table[] = {{"Royal Flush", 250}, {"Straight Flush", 50}, {"4 of A Kind", 20}, {"Full House", 15}, {"Flush", 8},
                 {"Straight", 7},      {"3 of A Kind", 6},     {"Two PAIR", 5},     {"PAIR", 2}};
    // The styles are copied in a chain, so hand keeps the ink colour and width limit of line, and
    // pays differs from hand by its colour alone. Changing line.size further down does not affect
    // them.
    TextStyle hand = line;
    hand.face = Face::SansBold;
    hand.size = 25;
    TextStyle pays = hand;
    pays.fill = rgb(0x7a1030);
    // The count must match the table's nine rows. Rows are 38 high and 44 apart; the last is
    // centred on y 682 and ends at 701, clear of the note at 730.
    for (int i = 0; i < 9; ++i) {
        const double y = 330 + i * 44;
        roundedRect(cr, 80, y - 19, 540, 38, 10);
        setColor(cr, (i % 2) ? rgb(0x7a5310, 0.08) : rgb(0x7a5310, 0.16));
        cairo_fill(cr);
        const TextSize size = measure(cr, table[i].hand, hand);
        drawTextBaseline(cr, table[i].hand, 104 + size.width / 2, y + 9, hand);
        const std::string p = "\xC3\x97 " + std::to_string(table[i].pays);
        const TextSize ps = measure(cr, p, pays);
        // Subtracting half the width lines the numbers up on the right at x 596. That is 24 pixels
        // inside the row's box, the same margin the hand names have on the left.
        drawTextBaseline(cr, p, 596 - ps.width / 2, y + 9, pays);
    }
    line.size = 20;
    drawText(cr, "Aces rank highest; A-2-3-4-5 also counts as a straight.", 350, 730, line);
    set.png(folder + "rules.png", c, Kind::Background);
}

// Three layers from back to front: a soft shadow 4 pixels lower, a gold plate, and an ivory face
// inset by 4 so that the gold shows as a rim.
void plaque(cairo_t* cr, double x, double y, double w, double h) {
    roundedRect(cr, x, y + 4, w, h, 18);
    softShadow(cr, rgb(0x000000, 0.6), 6);
    roundedRect(cr, x, y, w, h, 18);
    fillWith(cr, goldPattern(x, y, x, y + h));
    roundedRect(cr, x + 4, y + 4, w - 8, h - 8, 14);
    fillWith(cr, linear(0, y, 0, y + h, rgb(0xfffaec), rgb(0xf0e0bc)));
}

// x and y are the card's own top left corner; the frame runs 4 pixels outside it. For (166, 330)
// it spans from (162, 326) to (300, 516).
void cardSpot(cairo_t* cr, double x, double y) {
    roundedRect(cr, x - 4, y - 4, cardW + 8, cardH + 8, 14);
    setColor(cr, rgb(0xffe7a0, 0.5));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

void betweenCards(AssetSet& set) {
    Canvas c(800, 1280);
    cairo_t* cr = c.cr();
    backdrop(cr, 800, 1280, rgb(0x177a50), rgb(0x052a1a), 0.0);
    plaque(cr, 40, 14, 720, 186);
    plaque(cr, 90, 234, 620, 52);
    plaque(cr, 170, 546, 460, 60);
    plaque(cr, 30, 858, 740, 128);
    // The first two frames leave a gap from x 300 to 529. The caption below is centred on 414 and
    // limited to 200 wide, so it fits between them.
    cardSpot(cr, 166, 330);
    cardSpot(cr, 533, 330);
    cardSpot(cr, 350, 610);
    TextStyle t;
    t.face = Face::SerifBold;
    t.size = 38;
    t.gold = true;
    t.outline = 3;
    t.outlineColor = rgb(0x1a0a00);
    t.maxWidth = 200;
    drawText(cr, "BIG BET", 414, 420, t);
    set.jpeg(folder + "bgmataka.jpg", c, 88);
}

}  // namespace

// Each step draws on canvases of its own and shares nothing but the set, so the order decides just
// the order in which pictures are added.
void drawCardGames(AssetSet& set) {
    cards(set);
    machineButtons(set);
    machine(set);
    rules(set);
    betweenCards(set);
}

}  // namespace assetgen

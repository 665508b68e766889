/*
 * Feeds scripted clicks and keys through `QueuePlatform` into `Input` and checks what each read or
 * wait consumes, returns and remembers as the last click. That memory lasts from one wait to the
 * next until the mouse is switched off. A separate test maps console rows to menu choices.
 */
#include <gtest/gtest.h>

#include "display/input.h"
#include "display/program_end.h"
#include "program/main_menu.h"
#include "unit/queue_platform.h"

namespace ventrask {
namespace {

using test::QueuePlatform;

TEST(Input, MouseEventsAreDroppedWhileMouseIsOff) {
  QueuePlatform p;
  Input in(p);
  // The click is queued first, so the read has to discard it to reach the key. On the emptied
  // queue a read returns an empty text.
  p.click(5, 5);
  p.key("a");
  EXPECT_EQ(in.readKeystroke(), "a");
  EXPECT_EQ(in.lastClick(), CellPoint{});
  EXPECT_EQ(in.readKeystroke(), "");
}

TEST(Input, MouseKeyTextsAndLastClick) {
  QueuePlatform p;
  Input in(p);
  in.mouseOn();
  p.click(50, 15);
  p.click(50, 15, InputEvent::Kind::MouseDouble);
  // The texts differ in their third byte: 4 for the single click, 2 for the double click.
  EXPECT_EQ(in.readKeystroke(), std::string("\xff\xff\x04\x01"));
  EXPECT_EQ(in.readKeystroke(), std::string("\xff\xff\x02\x01"));
  EXPECT_EQ(in.lastClick(), (CellPoint{50, 15}));
  in.mouseOff();
  EXPECT_EQ(in.lastClick(), CellPoint{});
}

TEST(Input, WaitKeyEndsTheProgramOnSlash) {
  QueuePlatform p;
  Input in(p);
  p.key("x");
  p.key("/");
  in.waitKey();
  EXPECT_THROW(in.waitKey(), ProgramEnd);
}

TEST(Input, WaitKeyReturnsOnAClickOnceTheMouseIsOn) {
  QueuePlatform p;
  Input in(p);
  in.mouseOn();
  p.click(3, 4);
  in.waitKey();
  EXPECT_TRUE(p.events.empty());
}

TEST(Input, WaitClickBeforeAnyClickOnlyEscReturns) {
  QueuePlatform p;
  Input in(p);
  p.key(" ");
  // Unlike in waitKey, the slash does not end the program here.
  p.key("/");
  p.key("\x1b");
  p.key("z");
  in.waitClick();
  EXPECT_EQ(in.lastClick(), CellPoint{});
  EXPECT_EQ(p.events.size(), 1u);  // ESC returned; "z" is still pending
}

TEST(Input, KeyAfterAClickActsOnTheLastClickCell) {
  QueuePlatform p;
  Input in(p);
  p.click(50, 15);
  in.waitClick();
  // No new click is queued: the blank is enough because an earlier click is remembered.
  p.key(" ");
  in.waitClick();
  EXPECT_EQ(in.lastClick(), (CellPoint{50, 15}));
  EXPECT_TRUE(p.events.empty());
}

TEST(Input, MouseOffMakesTheNextWaitForAClickEscOnlyAgain) {
  QueuePlatform p;
  Input in(p);
  p.click(50, 15);
  in.waitClick();
  in.mouseOff();
  p.key(" ");
  p.key("\x1b");
  p.key("z");
  in.waitClick();
  EXPECT_EQ(in.lastClick(), CellPoint{});
  EXPECT_EQ(p.events.size(), 1u);  // the blank was ignored, ESC returned
}

TEST(MainMenu, ChoiceBands) {
  const struct {
    int row, choice;
  } cases[] = {{10, 0}, {11, 1}, {14, 1}, {15, 2}, {19, 3}, {22, 3}, {23, 3},  {26, 3}, {27, 4},
               {31, 5}, {35, 6}, {39, 7}, {43, 8}, {47, 9}, {50, 9}, {51, 10}, {0, -2}};
  for (const auto& c : cases) EXPECT_EQ(menuChoiceForRow(c.row), c.choice) << c.row;
}

}  // namespace
}  // namespace ventrask

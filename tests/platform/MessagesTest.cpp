// Touch messages by name: every component of the target hears the message once, in order, with
// its payload; unknown names and inactive targets are ignored.
#include "platform/scene/Messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/Scene.h"
#include "support/CleanEngine.h"

namespace {

using platform::Component;
using platform::GameObject;
using platform::Scene;
using platform::SendTouchMessage;
using platform::Vec3;

// Sends touch messages by name and compares what the components heard, in order. Each listener's
// handlers pass their name and point to one helper, which appends a line to this shared list, so a
// single comparison covers the receivers, their order and the payload. The list outlives the tests
// and is cleared before each one. A listener can also be told to add another to its own object
// while a message is being delivered.
std::vector<std::string> g_heard;

class Listener final : public Component {
public:
    explicit Listener(std::string name) : _name(std::move(name)) {}
    void OnTouchStart(Vec3 p) override { Note("OnTouchStart", p); }
    void OnTouchMove(Vec3 p) override { Note("OnTouchMove", p); }
    void OnTouchEnd(Vec3 p) override { Note("OnTouchEnd", p); }
    void OnTouchCancel(Vec3 p) override { Note("OnTouchCancel", p); }
    void OnDragEnd(Vec3 p) override { Note("OnDragEnd", p); }
    void OnSwipeEnd(Vec3 p) override { Note("OnSwipeEnd", p); }
    // Works once, on whichever message comes first, since the shared helper tests it and not the
    // touch start handler alone.
    bool AddAnotherOnStart = false;

private:
    void Note(const char* what, Vec3 p) {
        // The cast drops fractions, which keeps the expected text short; the points used here are
        // whole numbers.
        g_heard.push_back(_name + ":" + what + "(" + std::to_string(static_cast<int>(p.x)) + "," +
                          std::to_string(static_cast<int>(p.y)) + ")");
        if (AddAnotherOnStart) {
            // Cleared before adding, so that later messages do not add a further listener each
            // time.
            AddAnotherOnStart = false;
            GetGameObject().AddComponent<Listener>("added");
        }
    }
    std::string _name;
};

class MessagesTest : public testsupport::CleanEngine {
protected:
    void SetUp() override {
        CleanEngine::SetUp();
        g_heard.clear();
    }
};

TEST_F(MessagesTest, EachNameReachesItsHandlerOnEveryComponent) {
    GameObject* die = Scene::CreateGameObject("Die");
    die->AddComponent<Listener>("first");
    // Sits between the two listeners to show that a component without overrides neither logs
    // anything nor stops the message from reaching the next one.
    die->AddComponent<Component>();  // one with no handlers of its own
    die->AddComponent<Listener>("second");
    for (const char* name : {"OnTouchStart", "OnTouchMove", "OnTouchEnd", "OnTouchCancel",
                             "OnDragEnd", "OnSwipeEnd"}) {
        SCOPED_TRACE(name);
        g_heard.clear();
        EXPECT_TRUE(SendTouchMessage(*die, name, {3, -2}));
        const std::string call = std::string(name) + "(3,-2)";
        EXPECT_EQ(g_heard, (std::vector<std::string>{"first:" + call, "second:" + call}));
    }
}

TEST_F(MessagesTest, UnknownNamesAndInactiveTargetsAreIgnored) {
    GameObject* parent = Scene::CreateGameObject("Menu");
    GameObject* button = Scene::CreateGameObject("Button", parent);
    button->AddComponent<Listener>("button");
    EXPECT_FALSE(SendTouchMessage(*button, "OnTouchBegin", {}));
    // Names are matched with their exact case.
    EXPECT_FALSE(SendTouchMessage(*button, "ontouchstart", {}));
    // Only the parent is switched off; the button is inactive through it.
    parent->SetActive(false);
    // The result tells whether the name is known, not whether anyone heard it: true here, although
    // the list stays empty.
    EXPECT_TRUE(SendTouchMessage(*button, "OnTouchStart", {}));
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(MessagesTest, ComponentAddedByAHandlerWaitsForTheNextMessage) {
    GameObject* die = Scene::CreateGameObject("Die");
    die->AddComponent<Listener>("first")->AddAnotherOnStart = true;
    SendTouchMessage(*die, "OnTouchStart", {});
    // The new listener is already on the object when this call returns, but the message that
    // caused it must not reach it.
    EXPECT_EQ(g_heard, std::vector<std::string>{"first:OnTouchStart(0,0)"});
    SendTouchMessage(*die, "OnTouchEnd", {});
    // One line from the first message and two from the second, with the added listener last
    // because components hear in the order they were added.
    EXPECT_EQ(g_heard.size(), 3u);
    EXPECT_EQ(g_heard.back(), "added:OnTouchEnd(0,0)");
}

}  // namespace

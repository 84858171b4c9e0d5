// The growable array and the list helpers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "qz/utils/ListExtension.h"
#include "qz/utils/ManagedArray.h"

using QZ::Utils::ListExtension;
using QZ::Utils::ManagedArray;

namespace {

// Exercises the growable array through its length, capacity and contents, then the similar helpers
// for std::vector. Taking an element hands back an optional, empty when there is nothing at that
// place, so the tests compare with nullopt instead of expecting an error. Refused pushes and reads
// out of range are reported through the log, which is captured where that matters.
std::vector<int> contents(const ManagedArray<int>& a) { return std::vector<int>(a.begin(), a.end()); }

}  // namespace

TEST(ManagedArray, RefusesAPushWhenFullAndResizingIsOff) {
    auto log = engine::CaptureLogSink::attach();
    // The arguments are the initial capacity, whether it may grow, and by how many slots.
    ManagedArray<int> fixed(2, false, 10);
    EXPECT_EQ(fixed.Push(1), 1);
    fixed.Push(2);
    EXPECT_EQ(fixed.Push(3), 3) << "the refused value is still handed back";
    EXPECT_EQ(fixed.Length(), 2);
    EXPECT_EQ(fixed.capacity(), 2);
    EXPECT_EQ(contents(fixed), (std::vector<int>{1, 2}));
    EXPECT_TRUE(log->contains("[ManagedArray](Push) Push failed, array already at max size and resizing is disabled."));
}

TEST(ManagedArray, GrowsByItsStepWhenResizingIsOn) {
    ManagedArray<int> growing(2, true, 10);
    for (int i = 1; i <= 3; ++i) growing.Push(i);
    // The third push finds both slots taken and adds one step: 2 + 10 = 12.
    EXPECT_EQ(growing.capacity(), 12);
    EXPECT_EQ(contents(growing), (std::vector<int>{1, 2, 3}));
    for (int i = 4; i <= 13; ++i) growing.Push(i);
    // Twelve values fit, and the thirteenth adds another step: 12 + 10 = 22.
    EXPECT_EQ(growing.capacity(), 22);
    EXPECT_EQ(growing.Length(), 13);

    // A step below one still grows, one slot at a time; an initial size of 0 grows on first push.
    ManagedArray<int> stepless(0, true, 0);
    stepless.Push(5);
    stepless.Push(6);
    EXPECT_EQ(contents(stepless), (std::vector<int>{5, 6}));

    ManagedArray<int> byDefault;
    EXPECT_EQ(byDefault.capacity(), 100);
    EXPECT_TRUE(byDefault.allowResize());
    EXPECT_EQ(byDefault.resizeStep(), 100);
}

TEST(ManagedArray, SpliceMovesLaterElementsDownAndPopTakesTheTop) {
    ManagedArray<std::string> a(4, false, 1);
    a.Push("a");
    a.Push("b");
    a.Push("c");
    // Removing the first element closes the gap, so "b" and "c" move to indexes 0 and 1.
    EXPECT_EQ(a.Splice(0), "a");
    ASSERT_EQ(a.Length(), 2);
    EXPECT_EQ(a[0], "b");
    EXPECT_EQ(a[1], "c");
    // With two elements left, 2 is the first index outside, even though the capacity is 4.
    EXPECT_EQ(a.Splice(2), std::nullopt) << "beyond the last index";
    EXPECT_EQ(a.Splice(-1), std::nullopt);
    EXPECT_EQ(a.Pop(), "c");
    EXPECT_EQ(a.Last(), "b");
    // Only "b" is left, so it is both the first and the last element.
    EXPECT_EQ(a.Shift(), "b");
    EXPECT_EQ(a.Pop(), std::nullopt);
    EXPECT_EQ(a.Last(), std::nullopt);
    EXPECT_EQ(a.Length(), 0);
    // Freed slots can be used again without growing.
    for (const char* s : {"x", "y", "z", "w"}) a.Push(s);
    // The four pushes fill the capacity of 4 exactly; with resizing off, a slot lost to the
    // removals would show as a shorter length.
    EXPECT_EQ(a.Length(), 4);
}

TEST(ManagedArray, RemovedElementsAreReleased) {
    ManagedArray<std::shared_ptr<int>> a(3, false, 1);
    // The use count is 1 for this handle alone and rises while the array holds a copy, so it shows
    // whether a vacated slot still owns the value.
    auto kept = std::make_shared<int>(1);
    a.Push(kept);
    a.Push(std::make_shared<int>(2));
    // This moves the second pointer down to index 0, from where Pop takes it; both vacated slots
    // must drop what they held.
    a.Splice(0);
    a.Pop();
    EXPECT_EQ(kept.use_count(), 1) << "a vacated slot must not keep its old element alive";

    a.Push(kept);
    a.Clear(false);
    // A plain clear also releases its elements and does not just reset the length.
    EXPECT_EQ(kept.use_count(), 1);
}

TEST(ManagedArray, TheRarerOperationsKeepTheArrayConsistent) {
    ManagedArray<int> a(2, true, 2);
    for (int v : {5, 3, 9, 3}) a.Push(v);
    EXPECT_EQ(a.Count(), 4);
    a.Sort([](int x, int y) { return x < y; });
    EXPECT_EQ(contents(a), (std::vector<int>{3, 3, 5, 9}));
    a.PushWithoutDuplicate(5);
    a.PushWithoutDuplicate(7);
    // 5 is already present and is skipped; 7 goes to the end, as a push does not keep the sorted
    // order.
    EXPECT_EQ(contents(a), (std::vector<int>{3, 3, 5, 9, 7}));

    auto log = engine::CaptureLogSink::attach();
    EXPECT_EQ(a[10], 0) << "out of range reads give the default";
    EXPECT_TRUE(log->contains("[ManagedArray](get)"));

    a.Clear(true);
    EXPECT_EQ(a.Length(), 0);
    // Five values had grown the array from 2 through 4 to 6 slots.
    EXPECT_EQ(a.capacity(), 2) << "an aggressive clear gives back the grown slots";

    ManagedArray<std::shared_ptr<int>> pointers(2, true, 2);
    auto p = std::make_shared<int>(1);
    // The last argument refuses null. The second call is dropped as a duplicate and the third as
    // null, so one element remains; with false below, null is stored like another value.
    QZ::Utils::PushWithoutDuplicate(pointers, p, true);
    QZ::Utils::PushWithoutDuplicate(pointers, p, true);
    QZ::Utils::PushWithoutDuplicate(pointers, std::shared_ptr<int>(), true);
    EXPECT_EQ(pointers.Length(), 1);
    QZ::Utils::PushWithoutDuplicate(pointers, std::shared_ptr<int>(), false);
    EXPECT_EQ(pointers.Length(), 2);
}

TEST(ListExtension, TakesFromEitherEndOrAnIndexAndGivesNoneOutsideTheList) {
    std::vector<int> list{1, 2, 3, 4};
    EXPECT_EQ(ListExtension::Push(list, 5), 5);
    EXPECT_EQ(ListExtension::Splice(list, 1), 2);
    // The 5 pushed at the end and the 2 taken from index 1 leave these four, so index 4 is just
    // outside.
    EXPECT_EQ(list, (std::vector<int>{1, 3, 4, 5}));
    EXPECT_EQ(ListExtension::Splice(list, 4), std::nullopt);
    EXPECT_EQ(ListExtension::Splice(list, -1), std::nullopt);
    EXPECT_EQ(ListExtension::Pop(list), 5);
    EXPECT_EQ(ListExtension::Shift(list), 1);
    EXPECT_EQ(ListExtension::Last(list), 4);
    EXPECT_EQ(list, (std::vector<int>{3, 4}));

    std::vector<int> empty;
    EXPECT_EQ(ListExtension::Pop(empty), std::nullopt);
    EXPECT_EQ(ListExtension::Shift(empty), std::nullopt);
    EXPECT_EQ(ListExtension::Last(empty), std::nullopt);

    std::vector<const char*> names;
    ListExtension::PushWithoutDuplicate(names, static_cast<const char*>(nullptr), true);
    EXPECT_TRUE(names.empty());
    const char* n = "n";
    // Without the third argument a pointer that is not null is added once, and the repeat is
    // ignored.
    ListExtension::PushWithoutDuplicate(names, n);
    ListExtension::PushWithoutDuplicate(names, n);
    EXPECT_EQ(names.size(), 1u);
}

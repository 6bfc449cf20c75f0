#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "framework/Array.h"

namespace {

// A record of the shape the product queues: a message and its two parameters.
struct Record {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

using RecordArray = CArray<Record, Record&>;

Record MakeRecord(INT_PTR i) {
    return Record{static_cast<UINT>(WM_APP + i), static_cast<WPARAM>(i * 3), static_cast<LPARAM>(-i)};
}

// Appends records 0..count-1.
void Fill(RecordArray& array, INT_PTR count) {
    for (INT_PTR i = 0; i < count; ++i) {
        Record r = MakeRecord(i);
        ASSERT_EQ(array.Add(r), i);
    }
}

struct CapacityCase {
    INT_PTR appends;
    INT_PTR capacity;
};

// Worked out by hand from the growth rule: one record first; then
// +max(4, min(1024, size/8)) whenever the array is full.
// A table laid out by hand.
// clang-format off
const CapacityCase kCapacities[] = {
    {1, 1},        // first append: room for exactly one
    {2, 5},        // 1/8 -> 0, clamped up to 4
    {5, 5},        {6, 9},     {10, 13},  {37, 37}, {38, 41},  // still +4 (size/8 < 5)
    {41, 41},      {42, 46},   // 41/8 = 5: the first step above the lower clamp
    {46, 46},      {47, 51},   {52, 57},  {58, 64}, {65, 72},
    {7715, 7715},  {7716, 8679},  // 7715/8 = 964
    {8679, 8679},  {8680, 9703},  // 8679/8 = 1084, clamped down to 1024
    {9704, 10727}, {20000, 20967},
};
// clang-format on

TEST(CArrayTest, CapacityFollowsTheGrowthRule) {
    for (const CapacityCase& c : kCapacities) {
        RecordArray array;
        Fill(array, c.appends);
        EXPECT_EQ(array.GetSize(), c.appends);
        EXPECT_EQ(array.GetCapacity(), c.capacity) << "after " << c.appends << " appends";
    }
}

TEST(CArrayTest, GrowsOnlyWhenFullAndKeepsRecordsInOrder) {
    RecordArray array;
    EXPECT_EQ(array.GetCapacity(), 0);
    int reallocations = 0;
    for (INT_PTR i = 0; i < 20000; ++i) {
        const INT_PTR before = array.GetCapacity();
        Record r = MakeRecord(i);
        array.Add(r);
        if (array.GetCapacity() != before) {
            ++reallocations;
            EXPECT_EQ(before, i) << "grew while there was still room";
        }
    }
    // 69 growth steps for 20000 records under the rule (counted independently).
    EXPECT_EQ(reallocations, 69);
    for (INT_PTR i = 0; i < array.GetSize(); ++i) {
        const Record expected = MakeRecord(i);
        ASSERT_EQ(array[i].message, expected.message) << i;
        ASSERT_EQ(array[i].wParam, expected.wParam) << i;
        ASSERT_EQ(array.GetAt(i).lParam, expected.lParam) << i;
    }
}

TEST(CArrayTest, AddCopiesTheRecord) {
    RecordArray array;
    Record r = MakeRecord(7);
    array.Add(r);
    r.message = 0;
    r.lParam = 99;
    EXPECT_EQ(array[0].message, static_cast<UINT>(WM_APP + 7));
    EXPECT_EQ(array[0].lParam, -7);
}

TEST(CArrayTest, RemoveAllReleasesStorageAndStartsOver) {
    RecordArray array;
    Fill(array, 50);
    ASSERT_EQ(array.GetCapacity(), 51);
    array.RemoveAll();
    EXPECT_EQ(array.GetSize(), 0);
    EXPECT_TRUE(array.IsEmpty());
    EXPECT_EQ(array.GetCapacity(), 0);
    Record r = MakeRecord(3);
    EXPECT_EQ(array.Add(r), 0);
    EXPECT_EQ(array.GetCapacity(), 1);
    EXPECT_EQ(array[0].wParam, 9u);
    r = MakeRecord(4);
    array.Add(r);
    EXPECT_EQ(array.GetCapacity(), 5);
}

TEST(CArrayTest, IndexOutsideTheRecordsThrowsInvalidArgument) {
    struct Case {
        INT_PTR size;
        INT_PTR index;
        bool valid;
    };
    // A table laid out by hand.
    // clang-format off
    const Case cases[] = {
        {0, 0, false},  {0, -1, false}, {3, -1, false}, {3, 3, false}, {3, 4, false},
        {3, INTPTR_MIN, false}, {3, INTPTR_MAX, false},
        {3, 0, true},   {3, 2, true},   {5, 4, true},  // 5 records in a capacity of 5: the last slot
        {6, 6, false},  // 6 records in a capacity of 9: room exists but no record
    };
    // clang-format on
    for (const Case& c : cases) {
        RecordArray array;
        Fill(array, c.size);
        const RecordArray& constArray = array;
        if (c.valid) {
            EXPECT_NO_THROW(array.GetAt(c.index)) << c.size << "/" << c.index;
            EXPECT_EQ(constArray[c.index].message, MakeRecord(c.index).message);
        } else {
            EXPECT_THROW(array.GetAt(c.index), std::invalid_argument) << c.size << "/" << c.index;
            EXPECT_THROW(array[c.index], std::invalid_argument) << c.size << "/" << c.index;
            EXPECT_THROW(constArray.GetAt(c.index), std::invalid_argument) << c.size << "/" << c.index;
            EXPECT_THROW(constArray[c.index], std::invalid_argument) << c.size << "/" << c.index;
        }
    }
}

TEST(CArrayTest, ElementsCanBeChangedInPlace) {
    RecordArray array;
    Fill(array, 3);
    array[1].lParam = 1234;
    array.GetAt(2).message = 5;
    EXPECT_EQ(array[1].lParam, 1234);
    EXPECT_EQ(array[2].message, 5u);
    EXPECT_EQ(array[0].message, MakeRecord(0).message);
}

}  // namespace

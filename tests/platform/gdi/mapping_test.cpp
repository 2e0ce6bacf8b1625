// The mapping modes and Polygon: which pixels a polygon covers, and MoveTo, LineTo, FillRect
// and Polygon drawing through a context's mapping, on small memory bitmaps.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "gdi/polygon.h"
#include "support/headless_run.h"

using morvelle::testing::HeadlessRun;
using win16::detail::polygon_spans;
using win16::detail::PolygonPoint;
using win16::detail::Rect;

namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels Covered(std::vector<PolygonPoint> points) {
    Pixels covered;
    for (const Rect& span : polygon_spans(points)) {
        EXPECT_EQ(span.height(), 1);
        for (int x = span.left; x < span.right; ++x) covered.insert({x, span.top});
    }
    return covered;
}

Pixels Box(int left, int top, int right, int bottom) {
    Pixels box;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) box.insert({x, y});
    return box;
}

TEST(PolygonSpansTest, RectangleLeavesOutItsRightAndBottomSides) {
    EXPECT_EQ(Covered({{1, 1}, {5, 1}, {5, 4}, {1, 4}}), Box(1, 1, 5, 4));
    // The same shape drawn the other way round covers the same pixels.
    EXPECT_EQ(Covered({{1, 4}, {5, 4}, {5, 1}, {1, 1}}), Box(1, 1, 5, 4));
}

TEST(PolygonSpansTest, TriangleRowsStartOnTheLeftSideAndStopBeforeTheRight) {
    // The spin control's up arrow: the point (x, y) of each pixel inside, sides rising one
    // pixel a row from the tip at (7, 1).
    Pixels want;
    for (int y = 2; y <= 4; ++y)
        for (int x = 8 - y; x < 6 + y; ++x) want.insert({x, y});
    EXPECT_EQ(Covered({{7, 1}, {3, 5}, {11, 5}}), want);
}

TEST(PolygonSpansTest, AlternateRuleLeavesTheMiddleOfAStarOpen) {
    Pixels star = Covered({{10, 0}, {16, 20}, {0, 8}, {20, 8}, {4, 20}});
    EXPECT_TRUE(star.count({10, 2})) << "a point of the star";
    EXPECT_TRUE(star.count({3, 9})) << "another point";
    EXPECT_FALSE(star.count({10, 12})) << "the middle, crossed twice";
    EXPECT_FALSE(star.count({10, 19})) << "between the two lower points";
}

TEST(PolygonSpansTest, DegenerateShapesCoverNothing) {
    EXPECT_TRUE(Covered({{0, 0}, {5, 5}}).empty());
    EXPECT_TRUE(Covered({{0, 3}, {4, 3}, {9, 3}}).empty());
    EXPECT_TRUE(Covered({{2, 0}, {2, 9}, {2, 4}}).empty());
}

// A memory context on a bitmap of its own, read back pixel by pixel.
struct Canvas {
    explicit Canvas(int width, int height) : width(width), height(height) {
        dc = CreateCompatibleDC(0);
        bitmap = CreateCompatibleBitmap(dc, width, height);
        SelectObject(dc, bitmap);
    }
    // The pixels that are not black; GetPixel takes device points whatever the mapping.
    Pixels painted() {
        Pixels result;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (GetPixel(dc, x, y) != 0)
                    result.insert({x, y});
        return result;
    }
    int width, height;
    HDC dc = 0;
    HBITMAP bitmap = 0;
};

void Stretch15To30(HDC dc) {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetViewportExt(dc, 30, 30);
    SetWindowExt(dc, 15, 15);
}

TEST(MappingTest, AnisotropicPointsLandWhereTheFormulaSays) {
    HeadlessRun run;
    Canvas canvas(40, 40);
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SetMapMode(canvas.dc, MM_ANISOTROPIC), MM_TEXT);
    SetWindowOrg(canvas.dc, 10, 10);
    SetWindowExt(canvas.dc, 4, 4);
    SetViewportOrg(canvas.dc, 5, 6);
    SetViewportExt(canvas.dc, 6, 2);
    // (x, y) -> (5 + (x - 10) * 6 / 4, 6 + (y - 10) * 2 / 4): (10, 10) -> (5, 6),
    // (14, 18) -> (11, 10).
    RECT logical{10, 10, 14, 18};
    FillRect(canvas.dc, &logical, white);
    EXPECT_EQ(canvas.painted(), Box(5, 6, 11, 10));
}

TEST(MappingTest, TextModeIgnoresExtentsButNotOrigins) {
    HeadlessRun run;
    Canvas canvas(20, 20);
    EXPECT_EQ(SetWindowExt(canvas.dc, 3, 3), static_cast<DWORD>(MAKELONG(1, 1)));
    SetViewportOrg(canvas.dc, 4, 2);
    RECT logical{0, 0, 2, 3};
    FillRect(canvas.dc, &logical, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(canvas.painted(), Box(4, 2, 6, 5));
}

TEST(MappingTest, RefusesZeroExtentsAndOtherModes) {
    HeadlessRun run;
    Canvas canvas(4, 4);
    SetMapMode(canvas.dc, MM_ANISOTROPIC);
    SetWindowExt(canvas.dc, 15, 15);
    EXPECT_EQ(SetWindowExt(canvas.dc, 0, 5), 0u);
    EXPECT_EQ(SetViewportExt(canvas.dc, 5, 0), 0u);
    EXPECT_EQ(SetWindowExt(canvas.dc, 15, 15), static_cast<DWORD>(MAKELONG(15, 15)));
    EXPECT_EQ(SetMapMode(canvas.dc, 7), 0) << "MM_ISOTROPIC is not offered";
    EXPECT_EQ(GetMapMode(canvas.dc), MM_ANISOTROPIC);
    EXPECT_EQ(SetMapMode(0x2FFE, MM_TEXT), 0) << "an unknown context";
}

// A line in logical units leaves out its mapped end point, as LineTo always does; the current
// position stays logical.
TEST(MappingTest, LinesAreDrawnBetweenTheMappedPoints) {
    HeadlessRun run;
    Canvas canvas(30, 30);
    Stretch15To30(canvas.dc);
    SelectObject(canvas.dc, GetStockObject(WHITE_PEN));
    MoveTo(canvas.dc, 0, 7);
    LineTo(canvas.dc, 15, 7);
    EXPECT_EQ(MoveTo(canvas.dc, 3, 3), static_cast<DWORD>(MAKELONG(15, 7)));
    LineTo(canvas.dc, 3, 5);  // (6, 6) down to, not including, (6, 10)
    Pixels want = Box(0, 14, 30, 15);
    for (int y = 6; y < 10; ++y) want.insert({6, y});
    EXPECT_EQ(canvas.painted(), want);
}

// Polygon fills with the brush and outlines with the pen, each alone when the other is null.
TEST(MappingTest, PolygonFillsWithTheBrushAndOutlinesWithThePen) {
    HeadlessRun run;
    const POINT square[4] = {{1, 1}, {4, 1}, {4, 4}, {1, 4}};  // (2, 2) to (8, 8) on the bitmap
    {
        Canvas canvas(12, 12);
        Stretch15To30(canvas.dc);
        SelectObject(canvas.dc, GetStockObject(NULL_PEN));
        SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
        EXPECT_TRUE(Polygon(canvas.dc, square, 4));
        EXPECT_EQ(canvas.painted(), Box(2, 2, 8, 8));
    }
    {
        Canvas canvas(12, 12);
        Stretch15To30(canvas.dc);
        SelectObject(canvas.dc, GetStockObject(WHITE_PEN));
        SelectObject(canvas.dc, GetStockObject(NULL_BRUSH));
        Polygon(canvas.dc, square, 4);
        Pixels outline = Box(2, 2, 9, 9);
        for (const auto& inside : Box(3, 3, 8, 8)) outline.erase(inside);
        EXPECT_EQ(canvas.painted(), outline) << "the outline closes, every corner drawn";
    }
    Canvas canvas(4, 4);
    EXPECT_FALSE(Polygon(canvas.dc, square, 1));
    EXPECT_FALSE(Polygon(canvas.dc, nullptr, 4));
}

}  // namespace

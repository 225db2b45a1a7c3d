// The media player control on a small window of the test's own, playing real MP3s through MCI.
#include <windows.h>

#include <wincodec.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <vector>

#include "runtime/win/controls.hpp"
#include "runtime/win/handle.hpp"
#include "runtime/win/media_player.hpp"
#include "runtime/win/window.hpp"
#include "support.hpp"

using namespace testing_win;
using Spot = rt::MediaPlayer::Spot;

namespace {

const rt::ControlDef kControls[] = {
    {.kind = rt::Kind::MediaPlayer, .name = u8"音乐播放器", .x = 14, .y = 12, .w = 212, .h = 45},
};
const rt::WindowDef kForm{.name = u8"播放测试", .title = u8"播放器测试", .w = 240, .h = 70,
                          .background = rt::kPageColour, .captionBar = true, .controls = kControls};

fs::path media(const wchar_t* name) { return (fs::path(PENLOOM_MEDIA_DIR_W) / name).make_preferred(); }

void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// Whether any pixel of the picture within r is close to this colour.
bool shows(const std::vector<COLORREF>& pixels, int width, const RECT& r, COLORREF c) {
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const COLORREF p = pixels[static_cast<std::size_t>(y * width + x)];
            if (std::abs(GetRValue(p) - GetRValue(c)) + std::abs(GetGValue(p) - GetGValue(c)) +
                    std::abs(GetBValue(p) - GetBValue(c)) < 40)
                return true;
        }
    }
    return false;
}

class MediaPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt::setLastWindowGoneHandler([] {});
        // As the music page will: the state is read inside the handler, 8 moves on to the next song.
        window.on(u8"音乐播放器", rt::Event::Changed, [this] {
            states.push_back(player().playState());
            if (player().playState() == rt::kPlayMediaEnded) ++ends;
        });
        window.create();
    }
    void TearDown() override { rt::setLastWindowGoneHandler({}); }

    HWND control() { return window.control(u8"音乐播放器").hwnd(); }
    rt::MediaPlayer& player() { return *rt::mediaPlayer(control()); }

    // Left button down and up on a spot of the transport, at a fraction of its width.
    void press(Spot spot, double along = 0.5) { drag(spot, along, along); }
    void drag(Spot spot, double from, double to) {
        const RECT r = player().spotRect(spot);
        const int y = (r.top + r.bottom) / 2;
        const auto x = [&](double f) { return r.left + static_cast<int>((r.right - r.left) * f); };
        SendMessageW(control(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x(from), y));
        SendMessageW(control(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x(to), y));
        SendMessageW(control(), WM_LBUTTONUP, 0, MAKELPARAM(x(to), y));
    }
    void key(WPARAM vk) {
        SendMessageW(control(), WM_KEYDOWN, vk, 0);
        SendMessageW(control(), WM_KEYUP, vk, 0);
    }
    [[nodiscard]] bool playing(const fs::path& file) {
        player().setURL(file.wstring());
        return pumpUntil([&] { return player().playState() == rt::kPlayPlaying || player().failed(); }) &&
               !player().failed();
    }

    TempProgramDir dir{L"penloom-media"};  // outlives the window, which closes the files it played
    rt::Window window{kForm};
    std::vector<int> states;
    int ends = 0;
};

TEST_F(MediaPlayerTest, PlaysAtOnceAndReportsTheEndOnceWithTheStateAlreadyEight) {
    // A name with Chinese, a space and a character outside GBK.
    const fs::path song = dir.path() / L"第一首 歌한.mp3";
    fs::copy_file(media(L"short.mp3"), song);
    player().setURL(song.wstring());
    EXPECT_EQ(player().url(), song.wstring());
    ASSERT_TRUE(pumpUntil([&] { return player().playState() == rt::kPlayPlaying || player().failed(); }));
    EXPECT_FALSE(player().failed());
    EXPECT_NEAR(player().length(), 1000, 150) << "a one-second tone";
    ASSERT_TRUE(pumpUntil([&] { return ends > 0; }));
    pumpFor(500);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(states, (std::vector<int>{rt::kPlayReady, rt::kPlayPlaying, rt::kPlayMediaEnded}));
    EXPECT_EQ(player().position(), player().length()) << "the bar stands full";
}

TEST_F(MediaPlayerTest, PauseAndStopFromItsOwnControlsNeverEndAndPlayOnAgain) {
    struct Case {
        const char* what;
        std::function<void()> act;
        int state;
    };
    const Case cases[] = {
        {"pause button", [&] { press(Spot::PlayPause); }, rt::kPlayPaused},
        {"Space", [&] { key(VK_SPACE); }, rt::kPlayPaused},
        {"stop button", [&] { press(Spot::Stop); }, rt::kPlayStopped},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(playing(media(L"short.mp3"))) << c.what;
        states.clear();
        c.act();
        EXPECT_EQ(player().playState(), c.state) << c.what;
        // Longer than what was left of the file: had it played on, it would have ended.
        pumpFor(1500);
        EXPECT_EQ(player().playState(), c.state) << c.what;
        EXPECT_EQ(states, std::vector<int>{c.state}) << c.what;
        EXPECT_EQ(ends, 0) << c.what;
        // The play button carries on from there and the file ends once.
        press(Spot::PlayPause);
        EXPECT_EQ(player().playState(), rt::kPlayPlaying) << c.what;
        EXPECT_TRUE(pumpUntil([&] { return ends > 0; })) << c.what;
        EXPECT_EQ(ends, 1) << c.what;
        ends = 0;
    }
}

TEST_F(MediaPlayerTest, TheBarAndTheKeysMoveThePlace) {
    ASSERT_TRUE(playing(media(L"long.mp3")));
    press(Spot::PlayPause);
    ASSERT_EQ(player().playState(), rt::kPlayPaused);
    const int length = player().length();
    ASSERT_NEAR(length, 6000, 300);
    // Paused, the place moves only by what is done to it; the bar's ends lie a little inside its spot.
    struct Step {
        const char* what;
        std::function<void()> act;
        int least, most;
    };
    const Step steps[] = {
        {"click at three quarters", [&] { press(Spot::Bar, 0.75); }, length * 6 / 10, length * 9 / 10},
        {"Home", [&] { key(VK_HOME); }, 0, 0},
        {"Right", [&] { key(VK_RIGHT); }, 5000, 5000},
        {"Right near the end stops at the end", [&] { key(VK_RIGHT); }, length, length},
        {"Left", [&] { key(VK_LEFT); }, length - 5000, length - 5000},
        {"drag from a quarter to the middle", [&] { drag(Spot::Bar, 0.25, 0.5); }, length * 4 / 10, length * 6 / 10},
    };
    for (const auto& s : steps) {
        s.act();
        EXPECT_GE(player().position(), s.least) << s.what;
        EXPECT_LE(player().position(), s.most) << s.what;
        EXPECT_EQ(player().playState(), rt::kPlayPaused) << s.what;
    }
    // Playing on from a click: the next place MCI reports is past the click, not near the start.
    press(Spot::Bar, 0.75);
    const int target = player().position();
    press(Spot::PlayPause);
    ASSERT_TRUE(pumpUntil([&] { return player().position() != target || ends > 0; }));
    EXPECT_GE(player().position(), target - 100);
    EXPECT_TRUE(pumpUntil([&] { return ends > 0; }));
    EXPECT_EQ(ends, 1);
}

TEST_F(MediaPlayerTest, AnEndWaitingWhenTheAuthorSeeksBackDoesNotCount) {
    ASSERT_TRUE(playing(media(L"long.mp3")));
    press(Spot::Bar, 0.75);
    const int nearTheEnd = player().position();
    // Played on from there: MCI has seeked.
    ASSERT_TRUE(pumpUntil([&] { return player().position() != nearTheEnd || ends > 0; }));
    ASSERT_EQ(player().playState(), rt::kPlayPlaying);
    // The window is busy while the file ends: its end notification waits in the queue.
    Sleep(1500);
    press(Spot::Bar, 0.1);
    // Seconds of the file are left from there.
    pumpFor(1000);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(player().playState(), rt::kPlayPlaying);
    EXPECT_LT(player().position(), player().length() / 2);
}

TEST_F(MediaPlayerTest, ASecondFileReplacesTheFirstWithoutItsEnd) {
    // While the first plays, and while the first is still being opened.
    ASSERT_TRUE(playing(media(L"short.mp3")));
    ASSERT_TRUE(playing(media(L"long.mp3")));
    // The first file's end falls in here; it must not count.
    pumpFor(2000);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(player().playState(), rt::kPlayPlaying);

    states.clear();
    player().setURL(media(L"long.mp3").wstring());
    player().setURL(media(L"short.mp3").wstring());
    ASSERT_TRUE(pumpUntil([&] { return ends > 0; }));
    pumpFor(500);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(states, (std::vector<int>{rt::kPlayReady, rt::kPlayReady, rt::kPlayPlaying, rt::kPlayMediaEnded}))
        << "only the file given last opens";
    EXPECT_EQ(player().url(), media(L"short.mp3").wstring());
}

TEST_F(MediaPlayerTest, FilesThatCannotBePlayedShowTheErrorAndTheWindowGoesOn) {
    std::mt19937 rng(7);
    std::string garbage(40000, '\0');
    for (char& c : garbage) c = static_cast<char>(rng());
    writeBytes(dir.path() / L"乱码.mp3", garbage);
    writeBytes(dir.path() / L"文字.mp3", "not music at all\r\n");
    struct Case {
        const char* what;
        fs::path file;
    };
    const Case cases[] = {
        {"missing", dir.path() / L"没有这首.mp3"},
        {"random bytes", dir.path() / L"乱码.mp3"},
        {"text named .mp3", dir.path() / L"文字.mp3"},
        {"a wave file", media(L"short.wav")},
    };
    for (const auto& c : cases) {
        states.clear();
        player().setURL(c.file.wstring());
        ASSERT_TRUE(pumpUntil([&] { return player().failed(); })) << c.what;
        EXPECT_EQ(player().playState(), rt::kPlayReady) << c.what;
        EXPECT_EQ(states, (std::vector<int>{rt::kPlayReady, rt::kPlayReady})) << c.what << ": opening, then failed";
        // Nothing to play or pause.
        press(Spot::PlayPause);
        key(VK_SPACE);
        EXPECT_EQ(player().playState(), rt::kPlayReady) << c.what;
        EXPECT_EQ(states.size(), 2u) << c.what;
    }
    EXPECT_TRUE(playing(media(L"short.mp3"))) << "a good file after bad ones";
    EXPECT_FALSE(player().failed());
}

// The control drawn while playing (with the focus) and for a file it cannot play, photographed for
// people to look at: what has played of the bar in the link blue, the error text in red instead of the time.
TEST_F(MediaPlayerTest, PicturesOfPlayingAndOfTheError) {
    const int dpi = window.dpi();
    struct Shot {
        const wchar_t* name;
        fs::path file;
        bool red;
    };
    const Shot shots[] = {{L"playing", media(L"long.mp3"), false}, {L"error", dir.path() / L"没有这首.mp3", true}};
    for (const auto& s : shots) {
        player().setURL(s.file.wstring());
        ASSERT_TRUE(pumpUntil([&] { return player().failed() || player().position() > 1500; }));
        if (!s.red) SetFocus(control());
        RedrawWindow(window.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        pumpFor(100);

        RECT rc;
        GetClientRect(window.hwnd(), &rc);
        const int w = rc.right, h = rc.bottom;
        HDC screen = GetDC(window.hwnd());
        HDC mem = CreateCompatibleDC(screen);
        rt::UniqueBitmap bitmap(CreateCompatibleBitmap(screen, w, h));
        HGDIOBJ old = SelectObject(mem, bitmap.get());
        BitBlt(mem, 0, 0, w, h, screen, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        std::vector<COLORREF> pixels(static_cast<std::size_t>(w * h));
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;  // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        GetDIBits(mem, bitmap.get(), 0, static_cast<UINT>(h), pixels.data(), &info, DIB_RGB_COLORS);
        DeleteDC(mem);
        ReleaseDC(window.hwnd(), screen);
        for (COLORREF& p : pixels) p = RGB(GetBValue(p), GetGValue(p), GetRValue(p));  // DIB order is BGR

        // The control's place in the window, and the time's line under the bar.
        POINT at{0, 0};
        MapWindowPoints(control(), window.hwnd(), &at, 1);
        RECT bar = player().spotRect(Spot::Bar);
        OffsetRect(&bar, at.x, at.y);
        RECT time = bar;
        OffsetRect(&time, 0, bar.bottom - bar.top);
        EXPECT_EQ(shows(pixels, w, time, RGB(200, 40, 40)), s.red) << "red text under the bar";
        EXPECT_EQ(shows(pixels, w, bar, RGB(63, 124, 193)), !s.red) << "what has played in blue";

        // Saved as PNG through WIC.
        fs::create_directories(fs::path(PENLOOM_SCREENSHOTS_W));
        const fs::path png = fs::path(PENLOOM_SCREENSHOTS_W) /
                             (std::wstring(L"media-player-") + s.name + L"-" + std::to_wstring(dpi) + L"dpi.png");
        rt::ComPtr<IWICImagingFactory> factory;
        ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                               IID_IWICImagingFactory, factory.putVoid())));
        rt::ComPtr<IWICBitmap> source;
        rt::ComPtr<IWICStream> stream;
        rt::ComPtr<IWICBitmapEncoder> encoder;
        rt::ComPtr<IWICBitmapFrameEncode> frame;
        WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
        const bool saved =
            SUCCEEDED(factory->CreateBitmapFromHBITMAP(bitmap.get(), nullptr, WICBitmapIgnoreAlpha, source.put())) &&
            SUCCEEDED(factory->CreateStream(stream.put())) &&
            SUCCEEDED(stream->InitializeFromFilename(png.c_str(), GENERIC_WRITE)) &&
            SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.put())) &&
            SUCCEEDED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)) &&
            SUCCEEDED(encoder->CreateNewFrame(frame.put(), nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
            SUCCEEDED(frame->SetSize(static_cast<UINT>(w), static_cast<UINT>(h))) &&
            SUCCEEDED(frame->SetPixelFormat(&format)) && SUCCEEDED(frame->WriteSource(source.get(), nullptr)) &&
            SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
        EXPECT_TRUE(saved) << "screenshot " << png.string();
    }
}

}  // namespace

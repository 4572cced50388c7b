#pragma once
// Screen geometry of the forms is designed in twips on a 19200 x 15360 (1280 x 1024 px) layout.

namespace uikit {

// Twips to pixels on the design layout (15 twips per pixel), rounded.
constexpr int tw(int twips) {
    return (twips >= 0 ? twips + 7 : twips - 7) / 15;
}

} // namespace uikit

// Virtual-key codes and keysyms. The punctuation keys follow a German keyboard first and a
// US one second, so both layouts report the codes scripts were written against.
#include "vk_table.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <array>
#include <utility>

namespace velmo {

namespace {

struct Entry {
    int vk;
    unsigned long keysym;
};

// The first entry of a virtual-key code is the keysym it types.
constexpr Entry kTable[] = {
    {0x08, XK_BackSpace}, {0x09, XK_Tab}, {0x09, XK_ISO_Left_Tab}, {0x0C, XK_Clear}, {0x0C, XK_KP_Begin},
    {0x0D, XK_Return}, {0x0D, XK_KP_Enter},
    {0x10, XK_Shift_L}, {0x11, XK_Control_L}, {0x12, XK_Alt_L},
    {0x13, XK_Pause}, {0x13, XK_Break}, {0x14, XK_Caps_Lock}, {0x1B, XK_Escape}, {0x20, XK_space},
    {0x21, XK_Prior}, {0x22, XK_Next}, {0x23, XK_End}, {0x24, XK_Home},
    {0x25, XK_Left}, {0x26, XK_Up}, {0x27, XK_Right}, {0x28, XK_Down},
    {0x29, XK_Select}, {0x2B, XK_Execute}, {0x2C, XK_Print}, {0x2C, XK_Sys_Req},
    {0x2D, XK_Insert}, {0x2E, XK_Delete}, {0x2F, XK_Help},
    {0x5B, XK_Super_L}, {0x5C, XK_Super_R}, {0x5D, XK_Menu},
    {0x60, XK_KP_0}, {0x61, XK_KP_1}, {0x62, XK_KP_2}, {0x63, XK_KP_3}, {0x64, XK_KP_4},
    {0x65, XK_KP_5}, {0x66, XK_KP_6}, {0x67, XK_KP_7}, {0x68, XK_KP_8}, {0x69, XK_KP_9},
    {0x6A, XK_KP_Multiply}, {0x6B, XK_KP_Add}, {0x6C, XK_KP_Separator}, {0x6D, XK_KP_Subtract},
    {0x6E, XK_KP_Decimal}, {0x6F, XK_KP_Divide},
    // Keypad keys with Num Lock off.
    {0x2D, XK_KP_Insert}, {0x2E, XK_KP_Delete}, {0x23, XK_KP_End}, {0x28, XK_KP_Down},
    {0x22, XK_KP_Next}, {0x25, XK_KP_Left}, {0x27, XK_KP_Right}, {0x24, XK_KP_Home},
    {0x26, XK_KP_Up}, {0x21, XK_KP_Prior},
    {0x90, XK_Num_Lock}, {0x91, XK_Scroll_Lock},
    {0xA0, XK_Shift_L}, {0xA1, XK_Shift_R}, {0xA2, XK_Control_L}, {0xA3, XK_Control_R},
    {0xA4, XK_Alt_L}, {0xA5, XK_Alt_R}, {0xA5, XK_ISO_Level3_Shift}, {0xA4, XK_Meta_L}, {0xA5, XK_Meta_R},
    {0xAD, XF86XK_AudioMute}, {0xAE, XF86XK_AudioLowerVolume}, {0xAF, XF86XK_AudioRaiseVolume},
    {0xB0, XF86XK_AudioNext}, {0xB1, XF86XK_AudioPrev}, {0xB2, XF86XK_AudioStop}, {0xB3, XF86XK_AudioPlay},
    // Punctuation: German layout.
    {0xBA, XK_udiaeresis}, {0xBB, XK_plus}, {0xBC, XK_comma}, {0xBD, XK_minus}, {0xBE, XK_period},
    {0xBF, XK_numbersign}, {0xC0, XK_odiaeresis}, {0xDB, XK_ssharp}, {0xDC, XK_dead_circumflex},
    {0xDC, XK_asciicircum}, {0xDD, XK_dead_acute}, {0xDE, XK_adiaeresis}, {0xE2, XK_less},
    // Punctuation: US layout.
    {0xBA, XK_semicolon}, {0xBB, XK_equal}, {0xBF, XK_slash}, {0xC0, XK_grave}, {0xC0, XK_dead_grave},
    {0xDB, XK_bracketleft}, {0xDC, XK_backslash}, {0xDD, XK_bracketright}, {0xDE, XK_apostrophe},
};

} // namespace

int VkFromKeysym(unsigned long keysym)
{
    if (keysym >= XK_a && keysym <= XK_z)
        return int('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z)
        return int(keysym);
    if (keysym >= XK_0 && keysym <= XK_9)
        return int(keysym);
    if (keysym >= XK_F1 && keysym <= XK_F24)
        return int(0x70 + (keysym - XK_F1));
    // Shift and the like have a generic code and a left/right one; the generic one is asked
    // for more often, the sided one is derived where it matters.
    for (const Entry &e : kTable) {
        if (e.keysym == keysym)
            return e.vk;
    }
    return 0;
}

unsigned long KeysymFromVk(int vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return static_cast<unsigned long>(vk);
    if (vk >= 0x70 && vk <= 0x87)
        return XK_F1 + (vk - 0x70);
    for (const Entry &e : kTable) {
        if (e.vk == vk)
            return e.keysym;
    }
    return 0;
}

} // namespace velmo

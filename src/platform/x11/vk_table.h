// The one table between the system's virtual-key codes (as scripts know them) and X keysyms.
#pragma once

namespace velmo {

// Virtual-key code of a keysym, 0 when the keysym has none. Letters of both cases give 'A'-'Z'.
int VkFromKeysym(unsigned long keysym);
// Keysym of a virtual-key code, 0 when there is none.
unsigned long KeysymFromVk(int vk);

} // namespace velmo

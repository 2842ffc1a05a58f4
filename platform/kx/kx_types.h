#ifndef PLATFORM_KX_KX_TYPES_H_
#define PLATFORM_KX_KX_TYPES_H_

#include <cstdint>

// Handles and plain types of the host's plug-in interface.
typedef int32_t KX_Module;
typedef int32_t KX_Instance;
// A host resource (for example a 3D graphics context); 0 means none.
typedef int32_t KX_Resource;

// Result codes of host calls.
enum {
  KX_OK = 0,
  KX_OK_COMPLETIONPENDING = -1,
  KX_ERROR_FAILED = -2,
  KX_ERROR_ABORTED = -3,
  KX_ERROR_BADARGUMENT = -4,
  KX_ERROR_BADRESOURCE = -5,
  KX_ERROR_NOINTERFACE = -6,
  KX_ERROR_NOMEMORY = -8,
  KX_ERROR_CONTEXT_LOST = -50,
};

// Classes of input events an instance can ask for (bit mask).
enum {
  KX_INPUTEVENT_CLASS_MOUSE = 0x01,
  KX_INPUTEVENT_CLASS_KEYBOARD = 0x02,
  KX_INPUTEVENT_CLASS_WHEEL = 0x04,
  KX_INPUTEVENT_CLASS_TOUCH = 0x08,
  KX_INPUTEVENT_CLASS_IME = 0x10,
  KX_INPUTEVENT_CLASS_COALESCED_TOUCH = 0x20,
};

// Input event types.
enum KX_InputEvent_Type {
  KX_INPUTEVENT_TYPE_UNDEFINED = -1,
  KX_INPUTEVENT_TYPE_MOUSEDOWN = 0,
  KX_INPUTEVENT_TYPE_MOUSEUP = 1,
  KX_INPUTEVENT_TYPE_MOUSEMOVE = 2,
  KX_INPUTEVENT_TYPE_MOUSEENTER = 3,
  KX_INPUTEVENT_TYPE_MOUSELEAVE = 4,
  KX_INPUTEVENT_TYPE_WHEEL = 5,
  KX_INPUTEVENT_TYPE_RAWKEYDOWN = 6,
  KX_INPUTEVENT_TYPE_KEYDOWN = 7,
  KX_INPUTEVENT_TYPE_KEYUP = 8,
  KX_INPUTEVENT_TYPE_CHAR = 9,
  KX_INPUTEVENT_TYPE_CONTEXTMENU = 10,
  KX_INPUTEVENT_TYPE_IME_COMPOSITION_START = 11,
  KX_INPUTEVENT_TYPE_IME_COMPOSITION_UPDATE = 12,
  KX_INPUTEVENT_TYPE_IME_COMPOSITION_END = 13,
  KX_INPUTEVENT_TYPE_IME_TEXT = 14,
  KX_INPUTEVENT_TYPE_TOUCHSTART = 15,
  KX_INPUTEVENT_TYPE_TOUCHMOVE = 16,
  KX_INPUTEVENT_TYPE_TOUCHEND = 17,
  KX_INPUTEVENT_TYPE_TOUCHCANCEL = 18,
};

// Mouse buttons.
enum KX_InputEvent_MouseButton {
  KX_INPUTEVENT_MOUSEBUTTON_NONE = -1,
  KX_INPUTEVENT_MOUSEBUTTON_LEFT = 0,
  KX_INPUTEVENT_MOUSEBUTTON_MIDDLE = 1,
  KX_INPUTEVENT_MOUSEBUTTON_RIGHT = 2,
};

// Modifier bits of an input event.
enum {
  KX_INPUTEVENT_MODIFIER_SHIFTKEY = 1 << 0,
  KX_INPUTEVENT_MODIFIER_CONTROLKEY = 1 << 1,
  KX_INPUTEVENT_MODIFIER_ALTKEY = 1 << 2,
  KX_INPUTEVENT_MODIFIER_METAKEY = 1 << 3,
  KX_INPUTEVENT_MODIFIER_LEFTBUTTONDOWN = 1 << 6,
  KX_INPUTEVENT_MODIFIER_MIDDLEBUTTONDOWN = 1 << 7,
  KX_INPUTEVENT_MODIFIER_RIGHTBUTTONDOWN = 1 << 8,
  KX_INPUTEVENT_MODIFIER_PEN = 1 << 13,
  KX_INPUTEVENT_MODIFIER_ERASER = 1 << 14,
};

// Lists of a touch event.
enum KX_TouchListType {
  KX_TOUCHLIST_TYPE_TOUCHES = 0,          // every touch that is down
  KX_TOUCHLIST_TYPE_CHANGEDTOUCHES = 1,   // the touches this event changed
  KX_TOUCHLIST_TYPE_TARGETTOUCHES = 2,    // the touches that target this instance
};

// Text input types.
enum KX_TextInput_Type {
  KX_TEXTINPUT_TYPE_NONE = 0,
  KX_TEXTINPUT_TYPE_TEXT = 1,
};

// A function the host calls later with the result of an asynchronous call. A
// callback without a function makes the call blocking.
struct KX_CompletionCallback {
  void (*func)(void* user_data, int32_t result);
  void* user_data;
};

inline KX_CompletionCallback KX_BlockUntilComplete() { return KX_CompletionCallback{nullptr, nullptr}; }

// Returns the host's interface table of the given name, or null when the host has none.
typedef const void* (*KXB_GetInterface)(const char* interface_name);

#endif  // PLATFORM_KX_KX_TYPES_H_

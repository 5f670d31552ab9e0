/*
 * Turns X key events into KeyInput: keysym, text, modifiers, group and a Latin letter. There are
 * two ways: through xkbcommon and the server's compiled keymap where the keyboard extension is
 * usable, else through the core keymap and the protocol's own rules. AskKeyboard sends the
 * requests early and keeps just their sequence numbers; Keyboard takes the replies when something
 * first needs them. TakeEvent marks a keymap stale when the server tells of a change, and the next
 * Translate loads it again, so a burst of changes costs one reload.
 */
#include "platform/xcb/Keys.h"

// The keyboard extension's header names struct members for a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>

#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "common/window/Platform.h"
#include "platform/rules/CoreKeysyms.h"
#include "platform/rules/KeyCodes.h"
#include "platform/rules/KeyRepeat.h"

namespace {

// The core event's state field, for a client of the extension: the real modifiers in its low
// byte and the effective group in bits 13 and 14.
constexpr std::uint16_t kRealModifiers = 0xFF;
// A state of 0x2001 gives group (0x2001 >> 13) & 3 = 1 and real modifiers 0x01, Shift. The bits
// between them are the pointer buttons, which must not reach the modifier mask.
constexpr int kGroupShift = 13;
constexpr std::uint16_t kGroupBits = 0x3;

template <class Reply>
struct Freed {
    Reply* reply;
    explicit Freed(Reply* taken) : reply(taken) {}
    ~Freed() { std::free(reply); }
    Freed(const Freed&) = delete;
    Freed& operator=(const Freed&) = delete;
};

} // namespace

struct Keyboard::Context {
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    // Set from each key's own event: the modifiers and group as it was pressed.
    xkb_state* keyState = nullptr;

    // The core keymap: each keycode's row of keysyms from the first, and what the modifier
    // bits mean to the protocol's rules.
    std::vector<xcb_keysym_t> coreKeysyms;
    unsigned keysymsPerKeycode = 0;
    unsigned firstKeycode = 0;
    std::uint16_t modeSwitchMask = 0;
    std::uint16_t numLockMask = 0;
    std::uint16_t altMask = 0;
    bool lockIsCaps = false;
    bool lockIsShift = false;
    bool coreKeymapRead = false;

    // The row of one keycode, empty where the table doesn't cover it. With a first keycode of 8
    // and 7 keysyms each, keycode 38 starts at 30 * 7 = 210 and needs 217 entries. Keycode 0,
    // which fills unused slots of the modifier mapping, lies below the first and so gives an empty
    // row.
    std::span<const xcb_keysym_t> CoreRow(unsigned keycode) const
    {
        if (keysymsPerKeycode == 0 || keycode < firstKeycode ||
            (keycode - firstKeycode + 1) * keysymsPerKeycode > coreKeysyms.size()) {
            return {};
        }
        return {coreKeysyms.data() + (keycode - firstKeycode) * keysymsPerKeycode,
                keysymsPerKeycode};
    }

    ~Context()
    {
        xkb_state_unref(keyState);
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
    }
};

// Sends the presence query without waiting; xcb caches the answer, which AskKeyboard then reads,
// waiting only if it isn't in yet.
void PrefetchKeyboardExtension(xcb_connection_t* connection)
{
    xcb_prefetch_extension_data(connection, &xcb_xkb_id);
}

namespace {

struct CoreKeymapQuery {
    unsigned int keysyms;
    unsigned int modifiers;
};

// Sends both requests and returns their sequence numbers, from which LoadCoreKeymap rebuilds the
// cookies. For keycodes 8 to 255 the count is 248, which still fits the request's single byte.
CoreKeymapQuery AskCoreKeymap(xcb_connection_t* connection)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const auto count =
        static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    return {xcb_get_keyboard_mapping(connection, setup->min_keycode, count).sequence,
            xcb_get_modifier_mapping(connection).sequence};
}

} // namespace

KeyboardQuery AskKeyboard(xcb_connection_t* connection)
{
    KeyboardQuery query;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_xkb_id);
    // Without the extension the core keymap is sure to be needed, so it is asked along with the
    // start instead of at the first key.
    if (extension == nullptr || !extension->present) {
        const CoreKeymapQuery core = AskCoreKeymap(connection);
        query.coreKeysyms = core.keysyms;
        query.coreModifiers = core.modifiers;
        return query;
    }
    query.present = true;
    query.firstEvent = extension->first_event;
    // The server takes the extension's other requests only after this one, in order: none of
    // them needs its answer first.
    query.useExtension = xcb_xkb_use_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                               XKB_X11_MIN_MINOR_XKB_VERSION)
                             .sequence;
    // Asked for its deviceID alone: the keymap is later read from that device by number, not
    // through the core keyboard alias used here.
    query.deviceInfo =
        xcb_xkb_get_device_info(connection, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 0, 0, 0, 0).sequence;
    // With this flag a held key repeats as presses only, its release coming once at the end. The
    // flag is passed both as the bit to change and as its new value.
    constexpr std::uint32_t detectable = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    query.repeats = xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, detectable,
                                             detectable, 0, 0, 0)
                        .sequence;

    constexpr std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY |
                                     XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                     XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    constexpr std::uint16_t newKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    // What a keymap is read from: a change to any of them is a new keymap.
    constexpr std::uint16_t mapParts =
        XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
        XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
        XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    // The group only: the modifiers each key needs come with its own event.
    constexpr std::uint16_t stateParts = XCB_XKB_STATE_PART_GROUP_BASE |
                                         XCB_XKB_STATE_PART_GROUP_LATCH |
                                         XCB_XKB_STATE_PART_GROUP_LOCK;
    // Each pair holds the same bits twice: which details to change, and their new setting, on. The
    // map's parts go as arguments of the call instead, so they have no place in this structure.
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = newKeyboard;
    details.newKeyboardDetails = newKeyboard;
    details.affectState = stateParts;
    details.stateDetails = stateParts;
    xcb_xkb_select_events_aux(connection, XCB_XKB_ID_USE_CORE_KBD, events, 0, 0, mapParts, mapParts,
                              &details);
    return query;
}

Keyboard::Keyboard(xcb_connection_t* connection, KeyboardQuery query)
    : connection_(connection), query_(query), context_(std::make_unique<Context>())
{
}

Keyboard::~Keyboard() = default;

// Settles usable_ and device_, so whatever reads them calls this first. It does its work once,
// because a reply can be taken from the connection only once.
void Keyboard::TakeStartReplies()
{
    if (startRepliesTaken_) {
        return;
    }
    startRepliesTaken_ = true;
    if (!query_.present) {
        return;
    }
    // Asked long before: in by now, so taking them waits for nothing. An error (the
    // extension refused) comes here, not to the event queue.
    xcb_generic_error_t* error = nullptr;
    Freed use(xcb_xkb_use_extension_reply(connection_, {query_.useExtension}, &error));
    std::free(error);
    error = nullptr;
    Freed device(xcb_xkb_get_device_info_reply(connection_, {query_.deviceInfo}, &error));
    std::free(error);
    // Both answers are needed: a server that refuses the version, or gives no device to read a
    // keymap from, sends the keyboard down the core path.
    usable_ = use.reply != nullptr && use.reply->supported && device.reply != nullptr;
    if (usable_) {
        device_ = device.reply->deviceID;
    }
}

// True where a held key's repeats arrive as release and press pairs, which is the case unless the
// server granted the detectable flag. The answer is kept, as its reply can be taken only once, and
// that reply is taken even when the extension turned out unusable.
bool Keyboard::RepeatsComeWithReleases()
{
    if (!repeatsWithReleases_) {
        TakeStartReplies();
        bool granted = false;
        if (query_.present) {
            xcb_generic_error_t* error = nullptr;
            Freed reply(xcb_xkb_per_client_flags_reply(connection_, {query_.repeats}, &error));
            std::free(error);
            constexpr std::uint32_t detectable = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
            granted = usable_ && reply.reply != nullptr && (reply.reply->value & detectable) != 0;
        }
        repeatsWithReleases_ = !granted;
    }
    return *repeatsWithReleases_;
}

// Returns whether the event was the keyboard's. No keymap is loaded here; changes only leave a
// mark for the next key.
bool Keyboard::TakeEvent(const xcb_generic_event_t& event)
{
    if ((event.response_type & 0x7F) == XCB_MAPPING_NOTIFY) {
        const auto& notify = reinterpret_cast<const xcb_mapping_notify_event_t&>(event);
        if (!CoreKeymapInUse()) {
            return false;
        }
        // A pointer mapping concerns buttons, so it leaves the keymap valid, though the event
        // still counts as taken.
        if (notify.request != XCB_MAPPING_POINTER) {
            coreKeymapStale_ = true;
        }
        return true;
    }
    if (!query_.present || (event.response_type & 0x7F) != query_.firstEvent) {
        return false;
    }
    // Every event of the extension shares one code; the second byte says which it is.
    switch (reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event).xkbType) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_xkb_new_keyboard_notify_event_t&>(event);
        device_ = notify.deviceID;
        keymapStale_ = true;
        break;
    }
    case XCB_XKB_MAP_NOTIFY: keymapStale_ = true; break;
    case XCB_XKB_STATE_NOTIFY:
        activeGroup_ = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event).group;
        break;
    default: break;
    }
    return true;
}

// Returns whether there is a keymap to translate with, even an old one. The stale mark is cleared
// only after a full success, so a failed reload is tried again at the next key.
bool Keyboard::LoadKeymap()
{
    TakeStartReplies();
    if (!usable_) {
        return false;
    }
    if (!keymapStale_ && context_->keymap != nullptr) {
        return true;
    }
    if (context_->context == nullptr) {
        // The server's keymap comes compiled: no include path, no names from the environment.
        context_->context = xkb_context_new(static_cast<xkb_context_flags>(
            XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
        if (context_->context == nullptr) {
            return false;
        }
    }
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context_->context, connection_, device_,
                                                        XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        return context_->keymap != nullptr; // the old one, rather than none
    }
    // The new state is made before the old pair is released: keymap and state are replaced
    // together or not at all, and a state never stands beside a keymap it wasn't made from.
    xkb_state* state = xkb_state_new(keymap);
    if (state == nullptr) {
        xkb_keymap_unref(keymap);
        return context_->keymap != nullptr;
    }
    xkb_state_unref(context_->keyState);
    xkb_keymap_unref(context_->keymap);
    context_->keymap = keymap;
    context_->keyState = state;
    keymapStale_ = false;
    return true;
}

char Keyboard::LatinLetterOf(xkb_keycode_t key) const
{
    // The first letter its layouts give it unshifted, else the one at its place on a US
    // keyboard (a keymap with no Latin layout at all).
    xkb_keymap* keymap = context_->keymap;
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, key);
    // Layouts are tried in order: where the first gives a Cyrillic letter and the second q, the
    // result is q. Only the unshifted level counts, and a capital found there is lowered.
    for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
        const xkb_keysym_t* symbols = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, key, layout, 0, &symbols);
        if (count < 1) {
            continue;
        }
        const xkb_keysym_t symbol = symbols[0];
        if (symbol >= XKB_KEY_a && symbol <= XKB_KEY_z) {
            return static_cast<char>(symbol);
        }
        if (symbol >= XKB_KEY_A && symbol <= XKB_KEY_Z) {
            return static_cast<char>(symbol - XKB_KEY_A + XKB_KEY_a);
        }
    }
    const char* name = xkb_keymap_key_get_name(keymap, key);
    return name != nullptr ? LatinLetterAtKey(name) : 0;
}

bool Keyboard::CoreKeymapInUse()
{
    TakeStartReplies();
    return !usable_;
}

bool Keyboard::LoadCoreKeymap()
{
    Context& core = *context_;
    if (core.coreKeymapRead && !coreKeymapStale_) {
        return true;
    }
    CoreKeymapQuery asked{query_.coreKeysyms, query_.coreModifiers};
    if (core.coreKeymapRead || asked.keysyms == 0) {
        // A new keymap, or the extension refused after all: both asked now, one wait.
        asked = AskCoreKeymap(connection_);
    }
    // A reply can be taken once, so the start's numbers are dropped as they are used; zero then
    // makes a later reading ask for itself.
    query_.coreKeysyms = query_.coreModifiers = 0;
    coreKeymapStale_ = false;

    Freed keysyms(xcb_get_keyboard_mapping_reply(connection_, {asked.keysyms}, nullptr));
    Freed modifiers(xcb_get_modifier_mapping_reply(connection_, {asked.modifiers}, nullptr));
    // If the very first reading fails, coreKeymapRead stays false and the next key asks again.
    if (keysyms.reply == nullptr || modifiers.reply == nullptr) {
        return core.coreKeymapRead; // the old one, rather than none
    }
    const xcb_keysym_t* rows = xcb_get_keyboard_mapping_keysyms(keysyms.reply);
    core.coreKeysyms.assign(rows, rows + xcb_get_keyboard_mapping_keysyms_length(keysyms.reply));
    core.keysymsPerKeycode = keysyms.reply->keysyms_per_keycode;
    core.firstKeycode = xcb_get_setup(connection_)->min_keycode;

    // Cleared before the scan, which only adds bits: a modifier moved elsewhere would otherwise
    // keep its old bit too.
    core.modeSwitchMask = core.numLockMask = core.altMask = 0;
    core.lockIsCaps = core.lockIsShift = false;
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(modifiers.reply);
    const unsigned perModifier = modifiers.reply->keycodes_per_modifier;
    constexpr unsigned kLockIndex = 1;
    // The mapping is eight rows of equal length, in the order Shift, Lock, Control, Mod1 to Mod5.
    // Num_Lock on a key in row 4, Mod2, thus gives the mask 1 << 4 = 0x10.
    for (unsigned modifier = 0; modifier < 8; ++modifier) {
        const auto bit = static_cast<std::uint16_t>(1u << modifier);
        for (unsigned i = 0; i < perModifier; ++i) {
            const xcb_keycode_t keycode = keycodes[modifier * perModifier + i];
            for (const xcb_keysym_t keysym : core.CoreRow(keycode)) {
                // Lock has a fixed bit, but its effect depends on the keysyms bound to it, so this
                // row sets the two flags and adds to no mask.
                if (modifier == kLockIndex) {
                    core.lockIsCaps |= keysym == XKB_KEY_Caps_Lock;
                    core.lockIsShift |= keysym == XKB_KEY_Shift_Lock;
                    continue;
                }
                if (keysym == XKB_KEY_Mode_switch) {
                    core.modeSwitchMask |= bit;
                } else if (keysym == XKB_KEY_Num_Lock) {
                    core.numLockMask |= bit;
                } else if (keysym == XKB_KEY_Alt_L || keysym == XKB_KEY_Alt_R) {
                    core.altMask |= bit;
                }
            }
        }
    }
    core.coreKeymapRead = true;
    return true;
}

// The core path of Translate. Shift and Control have fixed bits, while Alt, Num Lock and
// Mode_switch are looked up in the masks LoadCoreKeymap found; a mask of zero means that modifier
// is never seen as held. Without a keymap the input stays as constructed.
KeyInput Keyboard::TranslateCore(const xcb_key_press_event_t& key)
{
    KeyInput input;
    if (!LoadCoreKeymap()) {
        return input;
    }
    const Context& core = *context_;
    const std::uint16_t held = key.state;
    CoreKeyState state;
    state.shift = (held & XCB_MOD_MASK_SHIFT) != 0;
    state.lock = (held & XCB_MOD_MASK_LOCK) != 0;
    state.lockIsCaps = core.lockIsCaps;
    state.lockIsShift = core.lockIsShift;
    state.numLock = (held & core.numLockMask) != 0;
    state.modeSwitch = (held & core.modeSwitchMask) != 0;
    const auto lower = [](std::uint32_t keysym) { return xkb_keysym_to_lower(keysym); };
    const auto upper = [](std::uint32_t keysym) { return xkb_keysym_to_upper(keysym); };

    const std::span<const xcb_keysym_t> row = core.CoreRow(key.detail);
    input.keysym = CoreKeysym(row, state, lower, upper);
    input.group = state.modeSwitch ? 1 : 0;
    if ((held & XCB_MOD_MASK_SHIFT) != 0) {
        input.modifiers |= ShiftKey;
    }
    if ((held & XCB_MOD_MASK_CONTROL) != 0) {
        input.modifiers |= CtrlKey;
    }
    if ((held & core.altMask) != 0) {
        input.modifiers |= AltKey;
    }

    char text[16];
    const int length = xkb_keysym_to_utf8(input.keysym, text, sizeof text);
    // The length counts the terminating zero; 0 or 1 is no text.
    if (length > 1) {
        // For é the length is 3, and the two bytes of its UTF-8 are kept.
        input.text.assign(text, static_cast<std::size_t>(length - 1));
        // xkbcommon applies Control itself when it makes text from a state, but not from a bare
        // keysym, so it is done by hand here.
        if ((input.modifiers & CtrlKey) != 0 && input.text.size() == 1 &&
            static_cast<unsigned char>(input.text[0]) < 0x80) {
            input.text[0] = ControlCharacter(input.text[0]);
        }
    }

    // The first letter a group gives unshifted, else the one at its place.
    for (const bool secondGroup : {false, true}) {
        CoreKeyState plain;
        plain.modeSwitch = secondGroup;
        const xkb_keysym_t symbol = CoreKeysym(row, plain, lower, upper);
        if (symbol >= XKB_KEY_a && symbol <= XKB_KEY_z) {
            input.latin = static_cast<char>(symbol);
            return input;
        }
    }
    input.latin = LatinLetterAtEvdevKeycode(key.detail);
    return input;
}

KeyInput Keyboard::Translate(const xcb_key_press_event_t& key)
{
    if (CoreKeymapInUse()) {
        return TranslateCore(key);
    }
    KeyInput input;
    if (!LoadKeymap()) {
        return input;
    }
    xkb_state* state = context_->keyState;
    const xkb_mod_mask_t modifiers = key.state & kRealModifiers;
    const auto group = static_cast<xkb_layout_index_t>((key.state >> kGroupShift) & kGroupBits);
    // Overwrites the whole state, so nothing carries over from the key before. The event's
    // modifiers and group are already the effective ones, so it is enough to pass each as a single
    // component, the modifiers as depressed and the group as locked.
    xkb_state_update_mask(state, modifiers, 0, 0, 0, 0, group);

    const xkb_keycode_t code = key.detail;
    input.keysym = xkb_state_key_get_one_sym(state, code);
    input.group = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
    char text[64];
    const int length = xkb_state_key_get_utf8(state, code, text, sizeof text);
    // The length returned is what the text needs, without its terminating zero. At 64 or more the
    // buffer holds a cut text, which is dropped rather than passed on in part.
    if (length > 0 && static_cast<std::size_t>(length) < sizeof text) {
        input.text.assign(text, static_cast<std::size_t>(length));
    }
    input.latin = LatinLetterOf(code);
    const struct {
        const char* name;
        int bit;
    } held[] = {
        {XKB_MOD_NAME_SHIFT, ShiftKey}, {XKB_MOD_NAME_CTRL, CtrlKey}, {XKB_MOD_NAME_ALT, AltKey}};
    for (const auto& modifier : held) {
        // The call gives 1 for active, 0 for not, and -1 for a name the keymap doesn't know, so a
        // plain truth test would take an unknown modifier as held.
        if (xkb_state_mod_name_is_active(state, modifier.name, XKB_STATE_MODS_EFFECTIVE) > 0) {
            input.modifiers |= modifier.bit;
        }
    }
    return input;
}

// Tells a release that belongs to a repeat from a real one by the event after it. With no next
// event, or one that isn't a press, the release is real; otherwise the keycodes and times of both
// go to the shared rule.
bool Keyboard::IsRepeatsRelease(const xcb_key_release_event_t& release,
                                const xcb_generic_event_t* next)
{
    if (next == nullptr || (next->response_type & 0x7F) != XCB_KEY_PRESS) {
        return false;
    }
    const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(*next);
    return ::IsRepeatsRelease({false, release.detail, release.time},
                              {true, press.detail, press.time});
}

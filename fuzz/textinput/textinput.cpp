#include "engine/core/AutoreleasePool.h"
#include "engine/text/IMEDispatcher.h"
#include "engine/text/TextFieldTTF.h"
#include "engine/widgets/Helper.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// Typed text from the keyboard is outside input: plays the bytes as a session of insertions, backspaces and
// secure-entry switches on an attached text field, and cuts the same bytes as UTF-8 substrings. Checks that
// the field's count agrees with its text and that a cut never grows past the text.
//
// Each step: one command byte, then for an insertion one length byte and that many bytes of text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using engine::TextFieldTTF;
    static TextFieldTTF* field = []
    {
        TextFieldTTF* made = TextFieldTTF::textFieldWithPlaceHolder("placeholder", "Helvetica", 12);
        made->retain();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        return made;
    }();
    engine::IMEDispatcher* dispatcher = engine::IMEDispatcher::sharedDispatcher();
    field->setString("");
    field->setSecureTextEntry(false);
    field->attachWithIME();

    size_t offset = 0;
    while (offset < size)
    {
        const uint8_t command = data[offset++];
        switch (command % 4)
        {
        case 0:
        case 1:
        {
            if (offset >= size)
                break;
            size_t length = data[offset++];
            if (length > size - offset)
                length = size - offset;
            dispatcher->dispatchInsertText(reinterpret_cast<const char*>(data + offset), length);
            offset += length;
            // A newline detaches the field; attach again so the session goes on.
            field->attachWithIME();
            break;
        }
        case 2:
            dispatcher->dispatchDeleteBackward();
            break;
        case 3:
            field->setSecureTextEntry(!field->isSecureTextEntry());
            break;
        }

        const std::string& text = field->getString();
        int characters = 0;
        for (char byte : text)
        {
            if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80)
                ++characters;
        }
        if (characters != field->getCharCount() || text.find('\n') != std::string::npos)
            std::abort();
    }
    field->detachWithIME();

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (size_t start = 0; start < 4; ++start)
    {
        for (size_t length : {size_t(0), size_t(1), size_t(3), std::string::npos})
        {
            const std::string cut = engine::ui::Helper::getSubStringOfUTF8String(bytes, start, length);
            if (cut.size() > bytes.size() || bytes.find(cut) == std::string::npos)
                std::abort();
        }
    }
    return 0;
}

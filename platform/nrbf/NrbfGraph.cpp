// Member lookup by name, the way the runtime's formatter matches a stream to its classes.
#include "platform/nrbf/NrbfGraph.h"

namespace platform::nrbf {

// Turns library indexes into names and finds members of class objects by scanning their layout in
// order. FindMember builds on FindMemberInfo and relies on Values running parallel to the layout's
// Members. The pointers returned lead into the graph and hold only while its vectors stay
// unchanged.
const std::string& Graph::LibraryName(int32_t library) const {
    static const std::string none;
    return library == NO_LIBRARY ? none : Libraries.at(static_cast<std::size_t>(library));
}

const Member* Graph::FindMemberInfo(const Object& object, std::string_view name) const {
    if (object.ObjectKind != Object::Kind::CLASS) {
        return nullptr;
    }
    for (const Member& member : LayoutOf(object).Members) {
        if (member.Name == name) {
            return &member;
        }
    }
    return nullptr;
}

const Value* Graph::FindMember(const Object& object, std::string_view name) const {
    const Member* member = FindMemberInfo(object, name);
    if (member == nullptr) {
        return nullptr;
    }
    const auto index = static_cast<std::size_t>(member - LayoutOf(object).Members.data());
    return &object.Values[index];
}

}  // namespace platform::nrbf

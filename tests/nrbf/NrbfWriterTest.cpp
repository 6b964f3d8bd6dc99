// The writer's id habits, which the formatter's own files depend on and which the save records
// alone rarely show: a repeated lookup of the last object is free, any other repeat still costs
// an id, and runs of nulls pick the shortest record.
#include "platform/nrbf/NrbfWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace nrbf = platform::nrbf;

TEST(NrbfWriterTest, IdsAndNullRunsFollowTheFormatter) {
    nrbf::Graph graph;
    const auto text = [&](const std::string& value) {
        nrbf::Object object;
        object.ObjectKind = nrbf::Object::Kind::STRING;
        object.Text = value;
        graph.Objects.push_back(object);
        return nrbf::Value::Object(static_cast<uint32_t>(graph.Objects.size() - 1));
    };
    nrbf::Object array;
    array.ObjectKind = nrbf::Object::Kind::ARRAY;
    array.ItemType.Type = nrbf::BinaryType::STRING;
    graph.Objects.push_back(array);
    const nrbf::Value a = text("a");
    const nrbf::Value b = text("b");
    const nrbf::Value c = text("c");
    const nrbf::Value d = text("d");
    const nrbf::Value none = nrbf::Value::Null();
    graph.Objects[0].Values = {a, none, a, none, none, b, c, a, d};
    graph.Objects[0].Values.resize(9 + 300, none);

    const std::vector<uint8_t> expected = {
        0x00, 1,    0,    0, 0, 0xff, 0xff, 0xff, 0xff, 1, 0,    0,    0, 0, 0,
        0,    0,  // header, root 1
        0x07, 1,    0,    0, 0, 0x00, 1,    0,    0,    0, 0x35, 0x01, 0, 0, 0x01,  // string[309]
        0x06, 2,    0,    0, 0, 1,    'a',                                          // a: id 2
        0x0a,                                                                       // one null
        0x09, 2,    0,    0, 0,             // a again, just looked up: no id used
        0x0d, 2,                            // two nulls
        0x06, 3,    0,    0, 0, 1,    'b',  //
        0x06, 4,    0,    0, 0, 1,    'c',  //
        0x09, 2,    0,    0, 0,             // a again after c: uses up id 5
        0x06, 6,    0,    0, 0, 1,    'd',  //
        0x0e, 0x2c, 0x01, 0, 0,             // 300 nulls
        0x0b,
    };
    EXPECT_EQ(nrbf::WriteStream(graph), expected);
}

}  // namespace

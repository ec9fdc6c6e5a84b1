// CAlgorithm: JSON values read as sets, so that services can filter by the
// lists in their requests. An object stands for the set of its member
// names, an array of strings for its strings, an array of integers for its
// integers (an array counts up to its first element of another kind).
//
// Stateless; one object for the process, usable from any thread.
#pragma once

namespace Json {
class Value;
}

namespace Zolva {
namespace RPCServer {

class CAlgorithm {
public:
    static CAlgorithm* instance();

    // True when a and b, read as sets of the same kind, share an element.
    bool hasIntersection(const Json::Value& a, const Json::Value& b);
    // Object: `name` is a member; array: one of its leading strings is `name`.
    bool contains(const Json::Value& set, const char* name);
    // As hasIntersection; when true, `out` becomes the common elements as a
    // sorted array (strings byte-wise, integers numerically).
    bool intersection(const Json::Value& a, const Json::Value& b, Json::Value& out);
    // The elements of a that are not in b, the same way; true when any.
    bool difference(const Json::Value& a, const Json::Value& b, Json::Value& out);
    // One of the leading integer elements of the array equals `value`.
    bool containsInt(const Json::Value& set, int value);

    CAlgorithm(const CAlgorithm&) = delete;
    CAlgorithm& operator=(const CAlgorithm&) = delete;

private:
    CAlgorithm() = default;
};

} // namespace RPCServer
} // namespace Zolva

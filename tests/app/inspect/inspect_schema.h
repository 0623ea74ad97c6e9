/*
 * Holds the JSON shape that `quelvo inspect` writes for each image, and checks a value against it.
 * `inspect_image_schema` parses the schema text once and keeps it. `schema_violation` walks a
 * value and that schema together, top-down. At each level it tests the type, then the required
 * keys, then recurses into the listed properties and into each array element. It builds a path
 * such as "$.blocks[0].bbox" as it goes and returns the first problem it finds. Keywords other
 * than type, required, properties and items are ignored.
 */
#pragma once
// The shape of `quelvo inspect`'s JSON, as a small schema, and a checker for the subset of
// JSON Schema it uses (type, required, properties, items).

#include <string>

#include <nlohmann/json.hpp>

namespace qvo::test {

using Json = nlohmann::ordered_json;

// The function-local static is parsed on the first call only and shared by every later caller; a
// syntax error in the text would throw at that call.
inline const Json& inspect_image_schema() {
    static const Json schema = Json::parse(R"({
      "type": "object",
      "required": ["file", "width", "height", "items", "blocks", "settings", "timings_ms"],
      "properties": {
        "file": {"type": "string"},
        "width": {"type": "integer"},
        "height": {"type": "integer"},
        "items": {"type": "array", "items": {
          "type": "object",
          "required": ["id", "x1", "y1", "x2", "y2", "score", "text"],
          "properties": {"id": {"type": "integer"}, "x1": {"type": "integer"}, "y1": {"type": "integer"},
                         "x2": {"type": "integer"}, "y2": {"type": "integer"}, "score": {"type": "number"},
                         "text": {"type": "string"}}}},
        "blocks": {"type": "array", "items": {
          "type": "object",
          "required": ["block_id", "kind", "bbox", "source_text", "item_ids", "match_key", "skipped", "skip_rule"],
          "properties": {"block_id": {"type": "integer"}, "kind": {"type": "string"},
                         "bbox": {"type": "array", "items": {"type": "number"}},
                         "source_text": {"type": "string"},
                         "item_ids": {"type": "array", "items": {"type": "integer"}},
                         "match_key": {"type": "string"}, "skipped": {"type": "boolean"},
                         "skip_rule": {"type": ["string", "null"]},
                         "translation": {"type": ["string", "null"]},
                         "translation_source": {"type": "string"}}}},
        "settings": {"type": "object", "required": ["ocr", "grouping", "zones"],
                     "properties": {"ocr": {"type": "object", "required": ["source_lang", "min_score"]},
                                    "grouping": {"type": "object", "required": ["same_line_max_x_gap", "enable_grammar_pass"]},
                                    "zones": {"type": "object"}}},
        "timings_ms": {"type": "object", "required": ["decode", "ocr", "group", "rules", "total"]}
      }
    })");
    return schema;
}

// An unknown type name matches nothing, so a misspelt type in the schema makes every value fail.
inline bool has_type(const Json& value, const std::string& type) {
    if (type == "object") return value.is_object();
    if (type == "array") return value.is_array();
    if (type == "string") return value.is_string();
    // "integer" needs an integer stored in the JSON; "number" also accepts integers, so a bbox of
    // ints or doubles passes either way.
    if (type == "integer") return value.is_number_integer();
    if (type == "number") return value.is_number();
    if (type == "boolean") return value.is_boolean();
    if (type == "null") return value.is_null();
    return false;
}

// The first violation as "path: problem", or empty when `value` conforms.
inline std::string schema_violation(const Json& value, const Json& schema, const std::string& path = "$") {
    if (schema.contains("type")) {
        bool ok = false;
        const Json& type = schema["type"];
        // A list of types, such as ["string", "null"], passes if any one of them matches.
        if (type.is_array()) {
            for (const Json& t : type) ok = ok || has_type(value, t.get<std::string>());
        } else {
            ok = has_type(value, type.get<std::string>());
        }
        if (!ok) return path + ": not of type " + type.dump();
    }
    // Checks only that the key is present, so a null value satisfies "required".
    if (schema.contains("required"))
        for (const Json& key : schema["required"])
            if (!value.contains(key.get<std::string>())) return path + ": missing " + key.get<std::string>();
    // Only properties that are present are checked, and keys that the schema does not list are
    // allowed.
    if (schema.contains("properties") && value.is_object())
        for (const auto& [key, sub] : schema["properties"].items())
            if (value.contains(key))
                if (auto v = schema_violation(value[key], sub, path + "." + key); !v.empty()) return v;
    // The element schema applies to every element, and the path gains "[i]" for each one.
    if (schema.contains("items") && value.is_array())
        for (std::size_t i = 0; i < value.size(); ++i)
            if (auto v = schema_violation(value[i], schema["items"], path + "[" + std::to_string(i) + "]"); !v.empty())
                return v;
    // An empty string means no violation was found.
    return {};
}

}  // namespace qvo::test

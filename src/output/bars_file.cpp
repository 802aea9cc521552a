#include "output/bars_file.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace ondrel::output {

namespace {

using Json = nlohmann::json;

// Four decimal places, halves away from zero.
double roundedCoordinate(double value) { return std::round(value * 10000) / 10000; }

Json coordinate(double value) {
    if (!std::isfinite(value)) {
        throw Json::type_error::create(302, "a bars file coordinate must be a finite number", nullptr);
    }
    return value;
}

const Json& requiredMember(const Json& object, const char* key) {
    if (!object.is_object()) {
        throw Json::type_error::create(302, std::string("expected an object holding \"") + key + "\"", &object);
    }
    return object.at(key);
}

std::int64_t integerValue(const Json& value, const std::string& what) {
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        throw Json::out_of_range::create(406, what + " is too large", &value);
    }
    if (!value.is_number_integer()) {
        throw Json::type_error::create(302, what + " must be an integer", &value);
    }
    return value.get<std::int64_t>();
}

std::int64_t integerMember(const Json& object, const char* key) {
    return integerValue(requiredMember(object, key), std::string("\"") + key + "\"");
}

double realMember(const Json& object, const char* key) {
    const Json& value = requiredMember(object, key);
    if (!value.is_number()) {
        throw Json::type_error::create(302, std::string("\"") + key + "\" must be a number", &value);
    }
    return value.get<double>();
}

bool booleanMember(const Json& object, const char* key) {
    const Json& value = requiredMember(object, key);
    if (!value.is_boolean()) {
        throw Json::type_error::create(302, std::string("\"") + key + "\" must be true or false", &value);
    }
    return value.get<bool>();
}

const Json& arrayMember(const Json& object, const char* key) {
    const Json& value = requiredMember(object, key);
    if (!value.is_array()) {
        throw Json::type_error::create(302, std::string("\"") + key + "\" must be a list", &value);
    }
    return value;
}

// An optional list: absent when missing or null.
const Json* optionalArrayMember(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return nullptr;
    }
    if (!found->is_array()) {
        throw Json::type_error::create(302, std::string("\"") + key + "\" must be a list", &*found);
    }
    return &*found;
}

BarsFile::Staff decodedStaff(const Json& json) { return {realMember(json, "y0"), realMember(json, "y1")}; }

BarsFile::Row decodedRow(const Json& json) {
    BarsFile::Row row{integerMember(json, "page"), realMember(json, "y0"), realMember(json, "y1"), std::nullopt};
    if (const Json* staves = optionalArrayMember(json, "staves")) {
        row.staves.emplace();
        for (const Json& staff : *staves) {
            row.staves->push_back(decodedStaff(staff));
        }
    }
    return row;
}

BarsFile::Bar decodedBar(const Json& json) {
    return {integerMember(json, "printed"), integerMember(json, "row"), integerMember(json, "page"),
            realMember(json, "x0"),         realMember(json, "x1"),     realMember(json, "y0"),
            realMember(json, "y1"),         booleanMember(json, "interpolated")};
}

} // namespace

BarsFile::BarsFile(const BarPlacement& placement) {
    for (const BarPlacement::Row& row : placement.rows) {
        Row written{row.page, roundedCoordinate(row.y0), roundedCoordinate(row.y1), std::nullopt};
        if (!row.staves.empty()) {
            written.staves.emplace();
            for (const BarPlacement::Staff& staff : row.staves) {
                written.staves->push_back({roundedCoordinate(staff.y0), roundedCoordinate(staff.y1)});
            }
        }
        rows.push_back(std::move(written));
    }
    for (const BarBox& box : placement.bars) {
        bars.push_back({box.printed, box.row, box.page, roundedCoordinate(box.x0), roundedCoordinate(box.x1),
                        roundedCoordinate(box.y0), roundedCoordinate(box.y1), box.interpolated});
    }
    if (!placement.unplaced.empty()) {
        unplaced = placement.unplaced;
    }
}

std::string BarsFile::jsonData() const {
    // nlohmann's object keeps its keys sorted, which is the order the file is written in.
    Json document = Json::object();
    Json rowList = Json::array();
    for (const Row& row : rows) {
        Json json = {{"page", row.page}, {"y0", coordinate(row.y0)}, {"y1", coordinate(row.y1)}};
        if (row.staves) {
            Json staves = Json::array();
            for (const Staff& staff : *row.staves) {
                staves.push_back({{"y0", coordinate(staff.y0)}, {"y1", coordinate(staff.y1)}});
            }
            json["staves"] = std::move(staves);
        }
        rowList.push_back(std::move(json));
    }
    Json barList = Json::array();
    for (const Bar& bar : bars) {
        barList.push_back({{"printed", bar.printed},
                           {"row", bar.row},
                           {"page", bar.page},
                           {"x0", coordinate(bar.x0)},
                           {"x1", coordinate(bar.x1)},
                           {"y0", coordinate(bar.y0)},
                           {"y1", coordinate(bar.y1)},
                           {"interpolated", bar.interpolated}});
    }
    document["rows"] = std::move(rowList);
    document["bars"] = std::move(barList);
    if (unplaced) {
        document["unplaced"] = *unplaced;
    }
    return document.dump(2);
}

std::string BarsFile::jsonData(const std::vector<std::string>& pages, const sketch::Song& song) {
    return BarsFile(BarPlacement(pages, song)).jsonData();
}

BarsFile BarsFile::decode(std::string_view json) {
    const Json document = Json::parse(json);
    BarsFile file;
    for (const Json& row : arrayMember(document, "rows")) {
        file.rows.push_back(decodedRow(row));
    }
    for (const Json& bar : arrayMember(document, "bars")) {
        file.bars.push_back(decodedBar(bar));
    }
    if (const Json* unplaced = optionalArrayMember(document, "unplaced")) {
        file.unplaced.emplace();
        for (const Json& number : *unplaced) {
            file.unplaced->push_back(integerValue(number, "an unplaced bar number"));
        }
    }
    return file;
}

} // namespace ondrel::output

#pragma once
// Reads the place list's JSON reply into coordinates, entry by entry: one entry whose coordinates
// are no usable numbers (a text that is no number, null, a number beyond a double such as 1e999, a
// latitude off the globe) is counted and skipped while the others are kept, and no more than the
// given count of places is kept while the rest are only counted. Only the reply as a whole being no
// JSON, or having no list, fails it. Nothing is allocated per skipped or uncounted entry, and
// nesting is bounded, so a hostile reply costs its own size and no more.
//
//   PlaceListReading read = ReadPlaceList(text, "places", "longitude", "latitude", 1000);
//   if (!read.error.empty()) ...            // no list at all
//   for (const PlaceListReading::Place& place : read.places) ...
//   read.entries > read.places.size() + read.skipped   // the list was cut at the count

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace OrvexApp
{
struct PlaceListReading
{
    struct Place
    {
        double longitude;
        double latitude;
    };
    std::vector<Place> places;
    // The list's elements, and those without usable coordinates among them.
    std::size_t entries = 0;
    std::size_t skipped = 0;
    // Empty when the reply held the list.
    std::string error;
};

PlaceListReading ReadPlaceList(std::string_view json, std::string_view listMember, std::string_view longitudeMember,
                               std::string_view latitudeMember, std::size_t maximumPlaces);
} // namespace OrvexApp

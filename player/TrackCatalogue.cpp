#include "TrackCatalogue.h"

namespace hollow {

const TrackEntry kTracks[kTrackCount] = {
    {1, "The Silent Vessel", "The Quietude", "6:33", "1,894k", "XM", "orv-1.xm"},
    {2, "Embers, Steel and Thorns", "Cipher Gale", "4:35", "3,951k", "IT", "orv-2.it"},
    {3, "Night Crawl", "QolV", "2:51", "2,402k", "XM", "orv-3.xm"},
    {4, "Burning (Hollow) Chamber", "GrindleBaked", "3:40", "2,383k", "IT", "orv-4.it"},
    {5, "We Have Become Silence", "Ilvo & Tarmin", "2:12", "2,604k", "IT", "orv-5.it"},
    {6, "Stone Beneath Rain", "mANTICORe", "4:08", "6,382k", "IT", "orv-6.it"},
    {7, "Vortex", "Nightrim", "6:06", "3,196k", "XM", "orv-7.xm"},
    {8, "Warden Of Wastes", "SunkEN", "2:51", "5,132k", "XM", "orv-8.xm"},
    {9, "Sleep In A Tomb", "Dagorth", "4:00", "2,670k", "XM", "orv-9.xm"},
    {10, "Forsaken By The Dawn", "Wraithe", "3:44", "5,309k", "XM", "orv-10.xm"},
};

const TrackEntry* FindTrack(unsigned n) {
    if (n < 1 || n > kTrackCount) {
        return nullptr;
    }
    return &kTracks[n - 1];
}

}  // namespace hollow

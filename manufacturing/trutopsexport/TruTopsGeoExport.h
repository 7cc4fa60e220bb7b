#pragma once
// "Tops - Erzeuge Geo": the drawings of the marked records converted to
// TRUMPF GEO part files and completed with each part's TruTops information.

class TfrmMaske;

namespace zk::trutops {

struct TruTopsHost;

// `CreateTruTopsGeo` on the mask window.
void CreateTruTopsGeo(TfrmMaske &mask, const TruTopsHost &host);

} // namespace zk::trutops

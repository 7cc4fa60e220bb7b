#pragma once
// "Tops - Erzeuge Nesting": a TruTops nesting job from the marked records
// and their order rows.

class TfrmMaske;

namespace zk::masks {
class OrderTable;
}

namespace zk::trutops {

struct TruTopsHost;

// `CreateTruTopsNesting` on the mask window.
void CreateTruTopsNesting(TfrmMaske &mask, const TruTopsHost &host, zk::masks::OrderTable &orders);

} // namespace zk::trutops

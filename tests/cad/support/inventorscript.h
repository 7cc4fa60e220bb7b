#pragma once
// The stand-in script of a running Inventor the Inventor tests share: @app
// with the active document @doc of the given type (the document collection
// @docs opens any file as @doc), German user interface, the colour scheme
// "Mein Schema" with background type 7, transient objects (@white, @context,
// @medium, @map), the view's @camera that writes the picture it is asked
// for, and the PDF translator @pdf that writes the file of its data medium.
// The drawing sheet @sheet has the colour @grey; @printer prints.

#include <QString>

namespace zk::test {

inline QString runningInventorScript(int activeType)
{
    return QStringLiteral("running Inventor.Application @app\n"
                          "@app get 0x03000101 = @doc\n"
                          "@app get 0x03000102 = %1\n"
                          "@app get 0x03000103 = @docs\n"
                          "@app get 0x03000130 = 1031\n"
                          "@app get 0x0300015B = @scheme\n"
                          "@scheme get 0x03010802 = \"Mein Schema\"\n"
                          "@app get 0x0300015C = @schemes\n"
                          "@schemes get 0x03010701 = 7\n"
                          "@schemes get 0 (*) = @anyscheme\n"
                          "@app get 0x03000139 = @transient\n"
                          "@transient call 0x03004907 (255, 255, 255, 0.0) = @white\n"
                          "@transient call 0x03004901 = @context\n"
                          "@transient call 0x03004902 = @medium\n"
                          "@transient call 0x03004903 = @map\n"
                          "@app get 0x03000106 = @view\n"
                          "@view get 0x0300040E = @camera\n"
                          "@camera call 0x03003618 > $1\n"
                          "@app get 0x03000125 = @addins\n"
                          "@addins get 0x03001002 (\"{0AC6FD96-2F4D-42CE-8BE0-8AEA580399E4}\") = @pdf\n"
                          "@pdf call 0x0300300B > $4.0x03004B01\n"
                          "@doc get 0x07000112 = @sheet\n"
                          "@sheet get 0x03012C04 = @grey\n"
                          "@doc get 0x03000231 = @printer\n"
                          "@docs call 0x03000302 (*, True) = @doc\n")
        .arg(activeType);
}

} // namespace zk::test

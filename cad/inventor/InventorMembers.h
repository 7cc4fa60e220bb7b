/*
 * Supplies the numbers and identifier texts with which callers reach Inventor through get, put and
 * call of an automation object, without its type library at compile time. Dispatch ids are qint32,
 * values passed or compared are int, and identifiers are texts. The compiler cannot check an id
 * against the server, so a wrong one shows only when the call is made. An id has meaning only on
 * the interface it belongs to, so the object in hand decides which constant fits.
 */
#pragma once
// The members, interface identifiers and fixed values of Inventor's
// automation server that the Inventor link and the Inventor batch call, all
// late bound by dispatch id. Whatever takes the server's place answers to
// these.

#include <QtGlobal>

namespace zk::cad::inv {

// Document types of InvActiveDocumentType; -1 is the link's own "no running
// Inventor or no active document".
inline constexpr int kNoDocument = -1;
inline constexpr int kPartDocument = 12290;     // .ipt
inline constexpr int kAssemblyDocument = 12291; // .iam
// inventorSteps compares the active document with this twice: to tell the picture writer that it
// has a drawing, and to limit the PDF export to drawings.
inline constexpr int kDrawingDocument = 12292;  // .idw

// Interface identifiers.
inline constexpr const char *kIidApplication = "{70109AA0-63C1-11D2-B78B-0060B0EC020B}";
inline constexpr const char *kIidDocument = "{70109AA1-63C1-11D2-B78B-0060B0EC020B}";
// Part, assembly and drawing each have an interface of their own beside the general document one;
// members special to a type have to be called on that type's interface.
inline constexpr const char *kIidPartDocument = "{29F0D463-C114-11D2-B77F-0060B0F159EF}";
inline constexpr const char *kIidAssemblyDocument = "{29F0D465-C114-11D2-B77F-0060B0F159EF}";
inline constexpr const char *kIidDrawingDocument = "{29F0D467-C114-11D2-B77F-0060B0F159EF}";
inline constexpr const char *kIidSheetMetalDefinition = "{0562B816-F05F-4293-AF39-D2F640E42740}";
inline constexpr const char *kIidComponentOccurrence = "{5DF86020-6B16-11D3-B794-0060B0F159EF}";
inline constexpr const char *kIidTranslatorAddIn = "{6ECCBC87-A50D-11D4-8DE4-0010B541CAA8}";

// Class identifiers of the translator add-ins.
inline constexpr const char *kDwgTranslator = "{C24E3AC2-122E-11D5-8E91-0010B541CD80}";
inline constexpr const char *kPdfTranslator = "{0AC6FD96-2F4D-42CE-8BE0-8AEA580399E4}";
inline constexpr const char *kStlTranslator = "{533E9A98-FC3B-11D4-8E7E-0010B541CD80}";

// Fixed values passed to the server.
inline constexpr int kTranslationContextType = 13059;
inline constexpr int kPdfSheetRange = 14082;
inline constexpr int kMassAccuracy = 24579;
inline constexpr int kBackgroundType = 52737;
// Indexed by viewOrientation with the alignment less one, so alignment 2 gives 10760. The order
// follows the dialog's choices, and the length of four is fixed in the range checks of
// viewOrientation and InvBatchOptions::read.
inline constexpr int kViewOrientations[] = {10759, 10760, 10761, 10762};
inline constexpr int kPrivateEventFileName = 6657;
// Windows locale ids: 1031 is 0x0407 and 1033 is 0x0409. The low part is the language and the rest
// the region, so Swiss German, 2055 (0x0807), does not equal this value.
inline constexpr int kLanguageGerman = 1031;
inline constexpr int kLanguageEnglish = 1033;

// Application.
inline constexpr qint32 AppActiveDocument = 0x03000101;
inline constexpr qint32 AppActiveDocumentType = 0x03000102;
// Gives the collection on which DocumentsOpen is called; the batch checks the result for null
// before using it.
inline constexpr qint32 AppDocuments = 0x03000103;
inline constexpr qint32 AppActiveView = 0x03000106;
inline constexpr qint32 AppCaption = 0x0300010A;
inline constexpr qint32 AppVisible = 0x0300010C;
inline constexpr qint32 AppAddIns = 0x03000125;
inline constexpr qint32 AppCommandManager = 0x0300012D;
inline constexpr qint32 AppLanguage = 0x03000130;
inline constexpr qint32 AppSilentOperation = 0x03000132;
inline constexpr qint32 AppTransientObjects = 0x03000139;
inline constexpr qint32 AppFurtherString = 0x0300013D;
inline constexpr qint32 AppActiveColorScheme = 0x0300015B;
inline constexpr qint32 AppColorSchemes = 0x0300015C;
// Document collection.
inline constexpr qint32 DocumentsOpen = 0x03000302;
// Document.
inline constexpr qint32 DocDisplayName = 0x03000201;
inline constexpr qint32 DocFullFileName = 0x03000202;
// Takes a flag for skipping the save; the batch passes true and therefore calls DocSave beforehand
// when saving is chosen.
inline constexpr qint32 DocClose = 0x03000207;
inline constexpr qint32 DocSave = 0x03000209;
inline constexpr qint32 DocSaveCopyAs = 0x0300020A;
inline constexpr qint32 DocReferencedFileDescriptors = 0x03000213;
inline constexpr qint32 DocPropertySets = 0x0300021F;
inline constexpr qint32 DocUpdate = 0x0300022E;
inline constexpr qint32 DocPrintManager = 0x03000231;
inline constexpr qint32 DocSelectSet = 0x0300023A;
inline constexpr qint32 DocAfterPlaceComponent = 0x0300024B;
inline constexpr qint32 DocNeedsMigrating = 0x0300025C;
// An argument for CollectionItem, not a member id, and therefore an int like the other values
// passed to the server.
inline constexpr int kUserDefinedPropertySet = 4; // item of the property sets
// Collections.
inline constexpr qint32 CollectionCount = 0x7F000006;
// Zero is the id automation reserves for an object's default member, so the same constant serves
// collections of different kinds.
inline constexpr qint32 CollectionItem = 0x00000000;
// Property set and property.
inline constexpr qint32 PropertySetAdd = 0x03001B03;
inline constexpr qint32 PropertyName = 0x03001D02;
inline constexpr qint32 PropertyValue = 0x03001D03;
// Referenced-file descriptor.
inline constexpr qint32 RefReplaceReference = 0x03001704;
inline constexpr qint32 RefFullFileName = 0x03001708;
// Add-ins and translators.
inline constexpr qint32 AddInsItemById = 0x03001002;
// In Inventor's translator interface this call fills the options map for the document and context,
// so it comes before SaveCopyAs, and own option values are set between the two.
inline constexpr qint32 TranslatorHasSaveCopyAsOptions = 0x03003009;
inline constexpr qint32 TranslatorSaveCopyAs = 0x0300300B;
// Transient objects.
inline constexpr qint32 TransientTranslationContext = 0x03004901;
inline constexpr qint32 TransientDataMedium = 0x03004902;
inline constexpr qint32 TransientNameValueMap = 0x03004903;
inline constexpr qint32 TransientColor = 0x03004907;
// This and the two ids below belong to the objects the transient members above create, not to the
// transient-objects object itself.
inline constexpr qint32 ContextType = 0x03004A01;
inline constexpr qint32 DataMediumFileName = 0x03004B01;
inline constexpr qint32 NameValueMapValue = 0x03004C02;
// Printing and commands.
inline constexpr qint32 PrintManagerPrint = 0x03004D09;
inline constexpr qint32 CommandManagerPostPrivateEvent = 0x03003307;
inline constexpr qint32 CommandManagerControlDefinitions = 0x0300331D;
inline constexpr qint32 ControlDefinitionExecute = 0x03009A11;
// View and camera.
inline constexpr qint32 ViewCamera = 0x0300040E;
// Changes to a camera reach the view only with this call, so orientation and fit are set first.
inline constexpr qint32 CameraApply = 0x03003609;
inline constexpr qint32 CameraViewOrientation = 0x0300360A;
inline constexpr qint32 CameraFit = 0x03003614;
inline constexpr qint32 CameraSaveAsBitmap = 0x03003618;
// Colour schemes and sheets.
inline constexpr qint32 ColorSchemesBackgroundType = 0x03010701;
inline constexpr qint32 ColorSchemeName = 0x03010802;
inline constexpr qint32 ColorSchemeActivate = 0x03010805;
inline constexpr qint32 DrawingSheetSettings = 0x07000112;
inline constexpr qint32 SheetSettingsSheetColor = 0x03012C04;
// Component definitions and mass.
inline constexpr qint32 PartComponentDefinition = 0x05000102;
inline constexpr qint32 PartDefMassProperties = 0x0500020C;
inline constexpr qint32 PartDefDataIO = 0x04001139;
inline constexpr qint32 DataIOWriteDataToFile = 0x00001901;
// Parts and assemblies have different ids for the same notion: 0x05000102 here becomes 0x06000102,
// and the mass properties go from 0x0500020C to 0x06000204. The second pair differs in more than
// the leading byte, so one cannot be computed from the other and the document type has to choose.
inline constexpr qint32 AssemblyComponentDefinition = 0x06000102;
inline constexpr qint32 AssemblyDefMassProperties = 0x06000204;
// Inventor's interface gives mass in kilograms, whatever units the document shows.
inline constexpr qint32 MassPropertiesMass = 0x03008703;
inline constexpr qint32 MassPropertiesAccuracy = 0x03008704;
inline constexpr qint32 MassPropertiesMassOverridden = 0x03008710;
// Sheet metal and flat pattern.
inline constexpr qint32 SheetMetalHasFlatPattern = 0x09000106;
inline constexpr qint32 SheetMetalFlatPattern = 0x09000104;
inline constexpr qint32 SheetMetalUnfold = 0x09000105;
inline constexpr qint32 FlatPatternDelete = 0x09001E04;
inline constexpr qint32 FlatPatternBody = 0x09001E01;
inline constexpr qint32 BodyRangeBox = 0x04002735;
inline constexpr qint32 BoxMinPoint = 0x04001933;
inline constexpr qint32 BoxMaxPoint = 0x04001934;
// Coordinates are in centimetres, Inventor's internal length unit. The size of a box is maximum
// less minimum per axis: X from 1.5 to 14.0 is 12.5, which is 125 mm.
inline constexpr qint32 PointX = 0x04000933;
inline constexpr qint32 PointY = 0x04000934;
// Occurrences.
inline constexpr qint32 OccurrenceReplace = 0x04001342;

} // namespace zk::cad::inv

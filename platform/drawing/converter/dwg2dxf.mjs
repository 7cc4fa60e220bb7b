// Reads one DWG file (R14 to 2018) with the WebAssembly DWG reader and writes
// it as ASCII DXF for Zalkor's drawing engine:
//
//   node dwg2dxf.mjs INPUT.dwg OUTPUT.dxf
//
// The reader's build cannot write DXF itself, so this program writes the
// tables, blocks, entities and layouts from what it reads. One file per
// process: the reader can fail on a second file in the same process.
// Exit code 0 on success; otherwise a German message on stderr.

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Dwg_File_Type, LibreDwg } from '@mlightcad/libredwg-web';

const here = path.dirname(fileURLToPath(import.meta.url));

function fail(text) {
  process.stderr.write(text + '\n');
  process.exit(1);
}

const [input, output] = process.argv.slice(2);
if (!input || !output) fail('Aufruf: dwg2dxf EINGABE.dwg AUSGABE.dxf');

let bytes;
try {
  bytes = fs.readFileSync(input);
} catch (e) {
  fail(`Die Zeichnung ${input} kann nicht gelesen werden: ${e.message}`);
}

const wasmDir = path.join(here, 'node_modules', '@mlightcad', 'libredwg-web', 'wasm') + path.sep;
const lib = await LibreDwg.create(wasmDir);
// The reader reports its error code only as a console warning; codes from
// 128 up mean the file could not be read as a drawing.
let readError = 0;
const warn = console.warn;
console.warn = (...args) => {
  const code = args.find((a) => typeof a === 'number');
  if (code !== undefined) readError = code;
  else warn(...args);
};
let db;
try {
  const dwg = lib.dwg_read_data(bytes, Dwg_File_Type.DWG);
  if (readError >= 128) throw new Error(`Fehlercode ${readError}`);
  if (!dwg) throw new Error('kein Inhalt');
  db = lib.convert(dwg);
  lib.dwg_free(dwg);
} catch (e) {
  fail(`Die Zeichnung ${input} ist beschädigt oder keine lesbare DWG-Datei (${e && e.message ? e.message : e}).`);
}

// ---------------------------------------------------------------- output
const out = [];
const num = (v) => {
  const n = Number(v);
  if (!Number.isFinite(n)) return '0.0';
  const s = String(n);
  return /[.eE]/.test(s) ? s : s + '.0';
};
const w = (code, value) => out.push(String(code).padStart(3, ' '), String(value ?? '').replace(/[\r\n]+/g, ' '));
const wn = (code, value) => w(code, num(value));
const wi = (code, value) => w(code, String(Math.trunc(Number(value) || 0)));
const pt = (code, p, z = true) => {
  wn(code, p?.x ?? 0);
  wn(code + 10, p?.y ?? 0);
  if (z) wn(code + 20, p?.z ?? 0);
};
const deg = (rad) => (Number(rad) || 0) * 180 / Math.PI;

// DWG line weight indices to hundredths of a millimetre.
const weights = [0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50, 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211];
const lineweight = (v) => {
  if (v === 29 || v === undefined) return -1;
  if (v === 30) return -2;
  if (v === 31) return -3;
  return weights[v] ?? -3;
};

let nextHandle = 0x100000;
const usedHandles = new Set();
const handleOf = (h) => {
  let s = String(h ?? '').toUpperCase();
  if (!s || s === '0' || usedHandles.has(s)) s = (nextHandle++).toString(16).toUpperCase();
  usedHandles.add(s);
  return s;
};

function common(type, e, paper) {
  w(0, type);
  w(5, handleOf(e.handle));
  w(100, 'AcDbEntity');
  if (paper) wi(67, 1);
  w(8, e.layer || '0');
  if (e.lineType && !/^bylayer$/i.test(e.lineType)) w(6, e.lineType);
  if (e.colorIndex !== undefined && e.colorIndex !== 256) wi(62, e.colorIndex);
  if (e.color !== undefined && e.colorIndex === undefined) wi(420, e.color);
  const lw = lineweight(e.lineweight);
  if (lw !== -1) wi(370, lw);
  if (e.isVisible === false) wi(60, 1);
}

function extrusion(e) {
  const d = e.extrusionDirection || e.normal;
  if (d && d.z < 0) pt(210, { x: 0, y: 0, z: -1 });
}

function textBase(t) {
  pt(10, { x: t.startPoint?.x, y: t.startPoint?.y, z: 0 });
  wn(40, t.textHeight || 0);
  w(1, t.text ?? '');
  if (t.rotation) wn(50, deg(t.rotation));
  if (t.xScale && t.xScale !== 1) wn(41, t.xScale);
  if (t.obliqueAngle) wn(51, deg(t.obliqueAngle));
  if (t.styleName) w(7, t.styleName);
  if (t.halign) wi(72, t.halign);
  if (t.halign || t.valign) pt(11, { x: t.endPoint?.x, y: t.endPoint?.y, z: 0 });
}

function attribute(type, a, paper) {
  common(type, a, paper);
  w(100, 'AcDbText');
  textBase(a.text || {});
  w(100, type === 'ATTDEF' ? 'AcDbAttributeDefinition' : 'AcDbAttribute');
  if (type === 'ATTDEF') w(3, a.prompt ?? '');
  w(2, a.tag ?? '');
  wi(70, a.flags || 0);
  if (a.text?.valign) wi(74, a.text.valign);
}

function seqend(e, paper) {
  w(0, 'SEQEND');
  w(5, handleOf());
  w(100, 'AcDbEntity');
  if (paper) wi(67, 1);
  w(8, e.layer || '0');
}

function hatch(e, paper) {
  common('HATCH', e, paper);
  w(100, 'AcDbHatch');
  pt(10, { x: 0, y: 0, z: e.elevationPoint?.z ?? 0 });
  extrusion(e);
  const name = String(e.patternName || (e.solidFill ? 'SOLID' : 'ANSI31')).split(',')[0];
  w(2, name);
  wi(70, e.solidFill ? 1 : 0);
  wi(71, 0);
  const paths = e.boundaryPaths || [];
  wi(91, paths.length);
  for (const p of paths) {
    if (Array.isArray(p.vertices)) {
      wi(92, (p.boundaryPathTypeFlag || 0) | 2);
      wi(72, p.hasBulge ? 1 : 0);
      wi(73, p.isClosed === false ? 0 : 1);
      wi(93, p.vertices.length);
      for (const v of p.vertices) {
        wn(10, v.x);
        wn(20, v.y);
        if (p.hasBulge) wn(42, v.bulge || 0);
      }
    } else {
      wi(92, (p.boundaryPathTypeFlag || 0) & ~2);
      const edges = p.edges || [];
      wi(93, edges.length);
      for (const g of edges) {
        wi(72, g.type);
        if (g.type === 1) {
          pt(10, g.start, false);
          pt(11, g.end, false);
        } else if (g.type === 2) {
          pt(10, g.center, false);
          wn(40, g.radius);
          wn(50, deg(g.startAngle));
          wn(51, deg(g.endAngle));
          wi(73, g.isCCW === false ? 0 : 1);
        } else if (g.type === 3) {
          pt(10, g.center, false);
          pt(11, g.end, false);
          wn(40, g.lengthOfMinorAxis);
          wn(50, deg(g.startAngle));
          wn(51, deg(g.endAngle));
          wi(73, g.isCCW === false ? 0 : 1);
        } else if (g.type === 4) {
          wi(94, g.degree || 3);
          wi(73, g.isRational ? 1 : 0);
          wi(74, g.isPeriodic ? 1 : 0);
          const knots = g.knots || [];
          const ctrl = g.controlPoints || [];
          wi(95, knots.length);
          wi(96, ctrl.length);
          for (const k of knots) wn(40, k);
          for (const c of ctrl) {
            wn(10, c.x);
            wn(20, c.y);
          }
        }
      }
    }
    wi(97, 0);
  }
  wi(75, e.hatchStyle || 0);
  wi(76, e.patternType ?? 1);
  wi(98, 0);
}

function multileader(e, paper) {
  common('MULTILEADER', e, paper);
  w(100, 'AcDbMLeader');
  w(300, 'CONTEXT_DATA{');
  if (e.textContent) {
    w(304, e.textContent);
    pt(12, e.textAnchor || e.contentBasePosition);
    wn(41, e.textHeight || 0);
  }
  for (const s of e.leaderSections || []) {
    w(302, 'LEADER{');
    if (s.lastLeaderLinePoint) pt(10, s.lastLeaderLinePoint);
    if (s.doglegVector) pt(11, s.doglegVector);
    if (e.doglegEnabled !== false) wn(40, s.doglegLength ?? e.doglegLength ?? 0);
    for (const l of s.leaderLines || []) {
      w(304, 'LEADER_LINE{');
      for (const v of l.vertices || []) pt(10, v);
      w(305, '}');
    }
    w(303, '}');
  }
  w(301, '}');
}

function entity(e, paper, attribsOf) {
  switch (e.type) {
    case 'LINE':
      common('LINE', e, paper);
      w(100, 'AcDbLine');
      pt(10, e.startPoint);
      pt(11, e.endPoint);
      break;
    case 'POINT':
      common('POINT', e, paper);
      w(100, 'AcDbPoint');
      pt(10, e.position);
      break;
    case 'CIRCLE':
    case 'ARC':
      common(e.type, e, paper);
      w(100, 'AcDbCircle');
      pt(10, e.center);
      wn(40, e.radius);
      extrusion(e);
      if (e.type === 'ARC') {
        w(100, 'AcDbArc');
        wn(50, deg(e.startAngle));
        wn(51, deg(e.endAngle));
      }
      break;
    case 'ELLIPSE':
      common('ELLIPSE', e, paper);
      w(100, 'AcDbEllipse');
      pt(10, e.center);
      pt(11, e.majorAxisEndPoint);
      wn(40, e.axisRatio);
      wn(41, e.startAngle);
      wn(42, e.endAngle);
      break;
    case 'LWPOLYLINE': {
      common('LWPOLYLINE', e, paper);
      w(100, 'AcDbPolyline');
      const vs = e.vertices || [];
      wi(90, vs.length);
      wi(70, (e.flag & 1) || ((e.flag & 512) ? 1 : 0));
      if (e.elevation) wn(38, e.elevation);
      if (e.constantWidth) wn(43, e.constantWidth);
      for (const v of vs) {
        wn(10, v.x);
        wn(20, v.y);
        if (v.bulge) wn(42, v.bulge);
      }
      extrusion(e);
      break;
    }
    case 'POLYLINE2D':
    case 'POLYLINE3D': {
      const is3d = e.type === 'POLYLINE3D';
      common('POLYLINE', e, paper);
      w(100, is3d ? 'AcDb3dPolyline' : 'AcDb2dPolyline');
      wi(66, 1);
      pt(10, { x: 0, y: 0, z: e.elevation || 0 });
      wi(70, (e.flag || 0) | (is3d ? 8 : 0));
      extrusion(e);
      for (const v of e.vertices || []) {
        w(0, 'VERTEX');
        w(5, handleOf(v.handle));
        w(100, 'AcDbEntity');
        if (paper) wi(67, 1);
        w(8, v.layer || e.layer || '0');
        w(100, 'AcDbVertex');
        pt(10, v);
        if (v.bulge) wn(42, v.bulge);
        wi(70, v.flag || 0);
      }
      seqend(e, paper);
      break;
    }
    case 'SPLINE': {
      common('SPLINE', e, paper);
      w(100, 'AcDbSpline');
      const knots = e.knots || [], ctrl = e.controlPoints || [], fit = e.fitPoints || [];
      wi(70, e.flag || 8);
      wi(71, e.degree || 3);
      wi(72, knots.length);
      wi(73, ctrl.length);
      wi(74, fit.length);
      for (const k of knots) wn(40, k);
      if (Array.isArray(e.weights) && e.weights.length === ctrl.length) for (const k of e.weights) wn(41, k);
      for (const c of ctrl) pt(10, c);
      for (const f of fit) pt(11, f);
      break;
    }
    case 'TEXT':
      common('TEXT', e, paper);
      w(100, 'AcDbText');
      textBase(e);
      extrusion(e);
      w(100, 'AcDbText');
      if (e.valign) wi(73, e.valign);
      break;
    case 'MTEXT':
      common('MTEXT', e, paper);
      w(100, 'AcDbMText');
      pt(10, e.insertionPoint);
      wn(40, e.textHeight || 0);
      if (e.rectWidth) wn(41, e.rectWidth);
      wi(71, e.attachmentPoint || 1);
      {
        let t = String(e.text ?? '');
        while (t.length > 250) {
          w(3, t.slice(0, 250));
          t = t.slice(250);
        }
        w(1, t);
      }
      if (e.styleName) w(7, e.styleName);
      if (e.direction && (e.direction.x || e.direction.y)) pt(11, e.direction);
      else if (e.rotation) wn(50, deg(e.rotation));
      break;
    case 'INSERT': {
      const attribs = attribsOf(e);
      common('INSERT', e, paper);
      w(100, 'AcDbBlockReference');
      if (attribs.length) wi(66, 1);
      w(2, e.name);
      pt(10, e.insertionPoint);
      if (e.xScale !== undefined && e.xScale !== 1) wn(41, e.xScale);
      if (e.yScale !== undefined && e.yScale !== 1) wn(42, e.yScale);
      if (e.zScale !== undefined && e.zScale !== 1) wn(43, e.zScale);
      if (e.rotation) wn(50, deg(e.rotation));
      if (e.columnCount > 1) wi(70, e.columnCount);
      if (e.rowCount > 1) wi(71, e.rowCount);
      if (e.columnSpacing) wn(44, e.columnSpacing);
      if (e.rowSpacing) wn(45, e.rowSpacing);
      extrusion(e);
      if (attribs.length) {
        for (const a of attribs) attribute('ATTRIB', a, paper);
        seqend(e, paper);
      }
      break;
    }
    case 'ATTDEF':
      attribute('ATTDEF', e, paper);
      break;
    case 'ATTRIB':
      break; // written with its insert
    case 'SOLID':
    case 'TRACE':
    case '3DFACE':
      common(e.type, e, paper);
      w(100, e.type === '3DFACE' ? 'AcDbFace' : 'AcDbTrace');
      pt(10, e.corner1);
      pt(11, e.corner2);
      pt(12, e.corner3);
      pt(13, e.corner4 || e.corner3);
      if (e.type !== '3DFACE') extrusion(e);
      break;
    case 'HATCH':
      hatch(e, paper);
      break;
    case 'DIMENSION':
      common('DIMENSION', e, paper);
      w(100, 'AcDbDimension');
      w(2, e.name ?? '');
      pt(10, e.definitionPoint);
      pt(11, { x: e.textPoint?.x, y: e.textPoint?.y, z: 0 });
      wi(70, e.dimensionType || 0);
      break;
    case 'LEADER':
      common('LEADER', e, paper);
      w(100, 'AcDbLeader');
      wi(76, (e.vertices || []).length);
      for (const v of e.vertices || []) pt(10, v);
      break;
    case 'MULTILEADER':
      multileader(e, paper);
      break;
    case 'IMAGE':
      common('IMAGE', e, paper);
      w(100, 'AcDbRasterImage');
      pt(10, e.position);
      pt(11, e.uPixel);
      pt(12, e.vPixel);
      wn(13, e.imageSize?.x ?? 0);
      wn(23, e.imageSize?.y ?? 0);
      break;
    case 'VIEWPORT':
      common('VIEWPORT', e, paper);
      w(100, 'AcDbViewport');
      pt(10, e.viewportCenter);
      wn(40, e.width);
      wn(41, e.height);
      wi(69, e.viewportId ?? 2);
      pt(12, e.displayCenter, false);
      wn(45, e.viewHeight);
      break;
    default:
      // Kept as a bare entity so the engine counts it and says it was not shown.
      common(e.type || 'UNKNOWN', e, paper);
      break;
  }
}

// ---------------------------------------------------------------- document
const tables = db.tables || {};
const entries = (name) => (tables[name] && tables[name].entries) || [];
const blockRecords = entries('BLOCK_RECORD');
const isModel = (n) => /^\*model_space$/i.test(n);
const isPaper = (n) => /^\*paper_space$/i.test(n);

// Attributes follow their insert in the drawing's entity list, owned by it.
const attribsByOwner = new Map();
const collectAttribs = (list) => {
  for (const e of list || []) {
    if (e.type !== 'ATTRIB') continue;
    const owner = String(e.ownerBlockRecordSoftId || '');
    if (!attribsByOwner.has(owner)) attribsByOwner.set(owner, []);
    attribsByOwner.get(owner).push(e);
  }
};
collectAttribs(db.entities);
for (const b of blockRecords) collectAttribs(b.entities);
const attribsOf = (insert) => {
  if (Array.isArray(insert.attribs) && insert.attribs.length) return insert.attribs;
  return attribsByOwner.get(String(insert.handle)) || [];
};

w(999, `dwg2dxf ${path.basename(input)}`);
w(0, 'SECTION');
w(2, 'HEADER');
w(9, '$ACADVER');
w(1, 'AC1021'); // UTF-8 text, whatever the DWG's code page was
w(9, '$DWGCODEPAGE');
w(3, 'ANSI_1252');
const header = db.header || {};
for (const [name, value] of Object.entries(header)) {
  if (['EXTMIN', 'EXTMAX', 'INSBASE'].includes(name) && value && typeof value === 'object') {
    w(9, '$' + name);
    pt(10, value);
  } else if (['LTSCALE', 'TEXTSIZE'].includes(name) && typeof value === 'number') {
    w(9, '$' + name);
    wn(40, value);
  } else if (['TILEMODE', 'INSUNITS', 'MEASUREMENT'].includes(name) && typeof value === 'number') {
    w(9, '$' + name);
    wi(70, value);
  }
}
w(0, 'ENDSEC');

w(0, 'SECTION');
w(2, 'TABLES');
w(0, 'TABLE');
w(2, 'LTYPE');
for (const t of entries('LTYPE')) {
  w(0, 'LTYPE');
  w(5, handleOf(t.handle));
  w(2, t.name);
  wi(70, 0);
  w(3, t.description ?? '');
  wi(72, 65);
  const pattern = t.pattern || [];
  wi(73, pattern.length);
  wn(40, t.totalPatternLength || 0);
  for (const p of pattern) wn(49, p.elementLength || 0);
}
w(0, 'ENDTAB');
w(0, 'TABLE');
w(2, 'LAYER');
for (const l of entries('LAYER')) {
  w(0, 'LAYER');
  w(5, handleOf(l.handle));
  w(2, l.name);
  wi(70, (l.frozen ? 1 : 0) | (l.locked ? 4 : 0));
  const c = Math.abs(l.colorIndex ?? 7) || 7;
  wi(62, l.off ? -c : c);
  w(6, l.lineType || 'Continuous');
  if (l.plotFlag === 0) wi(290, 0);
  wi(370, lineweight(l.lineweight));
}
w(0, 'ENDTAB');
w(0, 'TABLE');
w(2, 'STYLE');
for (const s of entries('STYLE')) {
  if (!s.name) continue;
  w(0, 'STYLE');
  w(5, handleOf(s.handle));
  w(2, s.name);
  wi(70, s.standardFlag & 1);
  wn(40, s.fixedTextHeight || 0);
  wn(41, s.widthFactor || 1);
  wn(50, deg(s.obliqueAngle || 0));
  w(3, s.font ?? '');
  w(4, s.bigFont ?? '');
}
w(0, 'ENDTAB');
w(0, 'TABLE');
w(2, 'BLOCK_RECORD');
for (const b of blockRecords) {
  w(0, 'BLOCK_RECORD');
  w(5, handleOf(b.handle));
  w(100, 'AcDbSymbolTableRecord');
  w(100, 'AcDbBlockTableRecord');
  w(2, b.name);
}
w(0, 'ENDTAB');
w(0, 'ENDSEC');

w(0, 'SECTION');
w(2, 'BLOCKS');
for (const b of blockRecords) {
  w(0, 'BLOCK');
  w(5, handleOf());
  w(330, String(b.handle).toUpperCase());
  w(100, 'AcDbEntity');
  w(8, '0');
  w(100, 'AcDbBlockBegin');
  w(2, b.name);
  wi(70, 0);
  pt(10, b.basePoint);
  w(3, b.name);
  if (!isModel(b.name) && !isPaper(b.name)) for (const e of b.entities || []) entity(e, false, attribsOf);
  w(0, 'ENDBLK');
  w(5, handleOf());
  w(100, 'AcDbEntity');
  w(8, '0');
  w(100, 'AcDbBlockEnd');
}
w(0, 'ENDSEC');

w(0, 'SECTION');
w(2, 'ENTITIES');
const model = blockRecords.find((b) => isModel(b.name));
const paper = blockRecords.find((b) => isPaper(b.name));
for (const e of (model && model.entities) || db.entities || []) entity(e, false, attribsOf);
for (const e of (paper && paper.entities) || []) entity(e, true, attribsOf);
w(0, 'ENDSEC');

w(0, 'SECTION');
w(2, 'OBJECTS');
for (const l of (db.objects && db.objects.LAYOUT) || []) {
  w(0, 'LAYOUT');
  w(5, handleOf(l.handle));
  w(100, 'AcDbLayout');
  w(1, l.layoutName ?? '');
  wi(71, l.tabOrder ?? 0);
  w(330, String(l.paperSpaceTableId ?? '').toUpperCase());
}
w(0, 'ENDSEC');
w(0, 'EOF');

try {
  const tmp = output + '.part';
  fs.writeFileSync(tmp, out.join('\r\n') + '\r\n');
  fs.renameSync(tmp, output);
} catch (e) {
  fail(`Die Datei ${output} kann nicht geschrieben werden: ${e.message}`);
}

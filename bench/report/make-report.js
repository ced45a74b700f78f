// The drawing and the packing of one report, timed apart in the page's clock:
// createReportPdf, then packageReportPdf again over the file's own page images
// (found by their stream headers). Both report benches run it in the Reports
// page as `(<this file>)(period, value)`: report_bench.mjs in chromium,
// engine_report.cpp in the program's engine.
async (period, value) => {
  const started = performance.now();
  let pdf;
  try {
    pdf = await createReportPdf(db, period, value, new Date());
  } catch (error) {
    return { refused: error.message, build: performance.now() - started };
  }
  const made = performance.now() - started;
  const text = new TextDecoder('latin1').decode(pdf);
  const images = [];
  for (const match of text.matchAll(/\/DCTDecode \/Length (\d+) >>\nstream\n/g)) {
    const from = match.index + match[0].length;
    images.push(pdf.subarray(from, from + Number(match[1])));
  }
  const packStarted = performance.now();
  const again = packageReportPdf(images, 1224, 1584);
  const pack = performance.now() - packStarted;
  if (again.length !== pdf.length) throw new Error('the packed file differs from the report');
  return { build: made - pack, pack, bytes: pdf.length, pages: images.length };
}

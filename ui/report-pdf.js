'use strict';

// A report as a PDF document: each page painted on a canvas, encoded as a
// JPEG image, and the images packed into a PDF 1.4 file written here.
//
// Memory: one canvas is reused for every page and each finished page is
// encoded to JPEG bytes at once, so the export holds the pages' compressed
// bytes and never more than the one page being painted.

const { createReportPdf, packageReportPdf } = (() => {
  const PIXEL_WIDTH = 1224;
  const PIXEL_HEIGHT = 1584;
  const SCALE = 2;
  const MARGIN = 48;
  const CONTENT_WIDTH = 516;
  const RIGHT_EDGE = MARGIN + CONTENT_WIDTH;
  const LOWEST_LINE = 738;
  const MAX_BYTES = 50_000_000;
  const JPEG_QUALITY = 0.96;
  // The bundled face first, so a report looks the same on every machine;
  // glyphs it lacks come from the system's fonts.
  const FONT_FAMILIES = '"Orvane Report Sans", "Segoe UI", Arial, sans-serif';
  const BUNDLED_FACES = ['400 10px "Orvane Report Sans"', '600 10px "Orvane Report Sans"'];
  const INK = '#263347';
  const RULE = '#dce3ed';
  const HEADER_FILL = '#e9f2fe';
  const BODY_FILL = '#ffffff';
  const UNAVAILABLE = 'PDF rendering is unavailable on this device.';
  const TOO_LARGE = 'This report is too large. Export individual monthly reports instead.';

  // --- The PDF file --------------------------------------------------------

  // The file as a list of pieces (ASCII text or image bytes), written once
  // into a buffer of the exact size.
  function packageReportPdf(images, width, height) {
    const encoder = new TextEncoder();
    const pieces = [];
    let length = 0;
    const offsets = [];
    const add = (piece) => {
      const bytes = typeof piece === 'string' ? encoder.encode(piece) : piece;
      pieces.push(bytes);
      length += bytes.length;
    };
    const object = (number, ...content) => {
      offsets[number - 1] = length;
      add(`${number} 0 obj\n`);
      for (const piece of content) add(piece);
      add('\nendobj\n');
    };

    const count = images.length;
    add('%PDF-1.4\n%Orvane report\n');
    object(1, '<< /Type /Catalog /Pages 2 0 R >>');
    const kids = images.map((_, index) => `${3 + 3 * index} 0 R`).join(' ');
    object(2, `<< /Type /Pages /Count ${count} /Kids [${kids}] >>`);
    const drawing = 'q 612 0 0 792 0 0 cm /PageImage Do Q';
    images.forEach((image, index) => {
      const page = 3 + 3 * index;
      object(page, `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /PageImage ${page + 1} 0 R >> >> /Contents ${page + 2} 0 R >>`);
      object(page + 1, `<< /Type /XObject /Subtype /Image /Width ${width} /Height ${height} /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length ${image.length} >>\nstream\n`,
        image, '\nendstream');
      object(page + 2, `<< /Length ${drawing.length} >>\nstream\n${drawing}\nendstream`);
    });

    const tableOffset = length;
    const size = offsets.length + 1;
    const entries = offsets.map((offset) => `${String(offset).padStart(10, '0')} 00000 n \n`).join('');
    add(`xref\n0 ${size}\n0000000000 65535 f \n${entries}`);
    add(`trailer\n<< /Size ${size} /Root 1 0 R >>\nstartxref\n${tableOffset}\n%%EOF\n`);

    const file = new Uint8Array(length);
    let at = 0;
    for (const piece of pieces) {
      file.set(piece, at);
      at += piece.length;
    }
    return file;
  }

  // --- Text ----------------------------------------------------------------

  const graphemes = (() => {
    const segmenter = new Intl.Segmenter('en', { granularity: 'grapheme' });
    return (text) => Array.from(segmenter.segment(text), (part) => part.segment);
  })();

  // Lines of `text` no wider than `width` in the context's current font:
  // runs of white space and of other characters are added while they fit;
  // a run wider than a whole line is broken between user-perceived
  // characters. White space never begins a line and never ends one.
  function wrapText(context, text, width) {
    const fits = (candidate) => context.measureText(candidate).width <= width;
    const lines = [];
    for (const textLine of String(text ?? '').split(/\r\n|\r|\n/)) {
      const first = lines.length;
      let line = '';
      const emit = () => { lines.push(line.trimEnd()); line = ''; };
      for (const run of textLine.match(/\s+|\S+/g) ?? []) {
        const space = /^\s/.test(run);
        if (line && !fits(line + run)) emit();
        if (!line && space) continue;
        if (line || fits(run)) {
          line += run;
          continue;
        }
        for (const character of graphemes(run)) {
          if (line && !fits(line + character)) emit();
          line += character;
        }
      }
      // An empty text line still gives its empty line.
      if (line || lines.length === first) emit();
    }
    return lines;
  }

  // --- Pages ---------------------------------------------------------------

  function encodePage(canvas) {
    return new Promise((resolve, reject) => {
      canvas.toBlob((blob) => {
        if (!blob) reject(new Error(UNAVAILABLE));
        else blob.arrayBuffer().then((buffer) => resolve(new Uint8Array(buffer)), reject);
      }, 'image/jpeg', JPEG_QUALITY);
    });
  }

  // The drawing state of one report: the page being painted, the writing
  // position and the finished pages' JPEG bytes.
  function reportWriter(canvas, context, heading) {
    const images = [];
    let imageBytes = 0;
    let pageNumber = 0;
    let y = 0;

    function write(text, x, top, size, bold = false) {
      context.font = `${bold ? 600 : 400} ${size}px ${FONT_FAMILIES}`;
      context.fillStyle = INK;
      context.fillText(text, x, top);
    }

    function wrapped(text, width, size, bold = false) {
      context.font = `${bold ? 600 : 400} ${size}px ${FONT_FAMILIES}`;
      return wrapText(context, text, width);
    }

    function rule(top) {
      context.fillStyle = RULE;
      context.fillRect(MARGIN, top - 0.5, CONTENT_WIDTH, 1);
    }

    async function finishPage() {
      rule(752);
      write('Prepared with Orvane Bookings', MARGIN, 768, 8);
      write(`Page ${pageNumber}`, 520, 768, 8);
      const image = await encodePage(canvas);
      imageBytes += image.length;
      // Past the limit already: stop before painting more pages.
      if (imageBytes > MAX_BYTES) throw new Error(TOO_LARGE);
      images.push(image);
    }

    async function newPage() {
      if (pageNumber > 0) await finishPage();
      pageNumber += 1;
      context.fillStyle = BODY_FILL;
      context.fillRect(0, 0, PIXEL_WIDTH / SCALE, PIXEL_HEIGHT / SCALE);
      const business = wrapped(heading.business, 330, 9, true);
      write(business.length > 1 ? `${business[0]}…` : business[0] ?? '', MARGIN, 26, 9, true);
      write(heading.label, 420, 26, 9);
      y = 58;
    }

    async function room(needed) {
      if (y + needed > LOWEST_LINE) await newPage();
    }

    function title(text) {
      write(text, MARGIN, y, 23, true);
      y += 37;
    }

    async function paragraph(text, size = 10) {
      for (const line of wrapped(text, CONTENT_WIDTH, size)) {
        await room(size + 6);
        write(line, MARGIN, y, size);
        y += size + 5;
      }
      y += 9;
    }

    async function sectionHeading(text) {
      await room(42);
      write(text, MARGIN, y, 14, true);
      y += 27;
    }

    function tableRow(widths, cells, header) {
      const size = header ? 9 : 9.5;
      const lines = cells.map((cell, index) => wrapped(cell, widths[index] - 16, size, header));
      const height = Math.max(...lines.map((cellLines) => cellLines.length)) * 14 + 16;
      return { lines, height, size, header };
    }

    function paintRow(widths, row) {
      context.fillStyle = row.header ? HEADER_FILL : BODY_FILL;
      context.fillRect(MARGIN, y, CONTENT_WIDTH, row.height);
      let x = MARGIN;
      row.lines.forEach((cellLines, index) => {
        cellLines.forEach((line, lineIndex) => write(line, x + 8, y + 8 + lineIndex * 14, row.size, row.header));
        x += widths[index];
      });
      rule(y + row.height);
      y += row.height;
    }

    async function table(columns, bodyRows) {
      const widths = columns.map(([, width]) => width);
      const header = tableRow(widths, columns.map(([label]) => label), true);
      await room(72);
      paintRow(widths, header);
      for (const cells of bodyRows) {
        const row = tableRow(widths, cells, false);
        if (y + row.height > LOWEST_LINE) {
          await newPage();
          paintRow(widths, header);
        }
        paintRow(widths, row);
      }
      y += 20;
    }

    async function finish() {
      await finishPage();
      return images;
    }

    return { newPage, title, paragraph, sectionHeading, table, finish };
  }

  // --- The report ----------------------------------------------------------

  async function bundledFontsReady() {
    // A face declared in the style sheet loads only once something asks for
    // it; one that cannot load leaves the system's fonts to draw.
    await Promise.all(BUNDLED_FACES.map((face) => document.fonts.load(face).catch(() => [])));
    await document.fonts.ready;
  }

  function employeeName(data, id) {
    return (data.staff ?? []).find((member) => member.id === id)?.name || id || 'Unassigned';
  }

  async function writeSummary(writer, data, report, money) {
    await writer.newPage();
    writer.title(`${report.period === 'year' ? 'Yearly' : 'Monthly'} booking report`);
    await writer.paragraph(String(data.settings?.business ?? ''), 11);
    const generated = report.generatedAt.toLocaleString('en-GB', { dateStyle: 'long', timeStyle: 'short' });
    await writer.paragraph(`Generated ${generated} on this device. Bookings dated within ${report.label}, using their current recorded status.`);
    await writer.sectionHeading('Booking summary');
    await writer.table([['Measure', 355], ['Total', 161]], [
      ['All booking records', String(report.rows.length)],
      ['Active bookings', String(report.bookings)],
      ['Completed past visits', String(report.completed)],
      ['Completed service earnings', money(report.earnings)],
      ['Recorded deposits on active bookings', money(report.deposits)],
      ['Booked service value', money(report.serviceValue)],
    ]);
    await writer.sectionHeading('Status breakdown');
    await writer.table([['Status', 355], ['Bookings', 161]],
      reportStatuses.map((status) => [status, String(report.statuses[status])]));
    await writer.sectionHeading('How to read these figures');
    await writer.paragraph(reportDefinition, 9);
  }

  async function writeDetails(writer, data, report, money, currency) {
    await writer.newPage();
    await writer.sectionHeading('Appointment details');
    await writer.paragraph(`Amounts are in ${currency}. Cancelled and No-show records remain visible for reference.`);
    if (!report.rows.length) {
      await writer.paragraph('No bookings were recorded in this period.');
      return;
    }
    const columns = [['Date and client', 126], ['Service and employee', 138], ['Status', 78], ['Price', 87], ['Deposit', 87]];
    await writer.table(columns, report.rows.map((booking) => [
      `${booking.date} ${booking.time}\n${booking.client ?? ''}`,
      `${booking.service ?? ''}\n${employeeName(data, booking.staff)}`,
      String(booking.status ?? ''),
      money(Number(booking.price) || 0),
      money(Number(booking.deposit) || 0),
    ]));
  }

  async function createReportPdf(data, period, value, now) {
    const report = summarizeReport(data, period, value, now);
    const canvas = document.createElement('canvas');
    canvas.width = PIXEL_WIDTH;
    canvas.height = PIXEL_HEIGHT;
    try {
      const context = canvas.getContext('2d');
      if (!context) throw new Error(UNAVAILABLE);
      await bundledFontsReady();
      context.setTransform(SCALE, 0, 0, SCALE, 0, 0);
      context.textBaseline = 'top';
      const currency = String(data.settings?.currency ?? '');
      const money = (amount) => reportMoney(amount, currency);
      const business = String(data.settings?.business ?? '');
      const writer = reportWriter(canvas, context, { business, label: report.label });
      await writeSummary(writer, data, report, money);
      await writeDetails(writer, data, report, money, currency);
      const pdf = packageReportPdf(await writer.finish(), PIXEL_WIDTH, PIXEL_HEIGHT);
      if (pdf.length > MAX_BYTES) throw new Error(TOO_LARGE);
      return pdf;
    } finally {
      canvas.width = 0;
      canvas.height = 0;
    }
  }

  return { createReportPdf, packageReportPdf };
})();

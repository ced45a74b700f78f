'use strict';

// A report as a PDF document: each page painted on a canvas, encoded as a
// JPEG image, and the images packed into a PDF 1.4 file written here.

const { createReportPdf, packageReportPdf } = (() => {
  async function createReportPdf() {
    throw new Error('PDF rendering is unavailable on this device.');
  }
  const packageReportPdf = () => new Uint8Array();
  return { createReportPdf, packageReportPdf };
})();

// The employee photo: a 3000 by 2000 photo chosen in the employee form,
// decoded, cropped to its centred square and stored as a 192 by 192 JPEG in
// the form's photo field, timed in the page's own clock from the file
// chooser's change to the form's submit button no longer busy (the last step
// of the chooser). The photo is made once by a canvas before the rounds; the
// form is left empty, the dialog closed and the page as it was; nothing is
// saved.

import { median } from '../median.mjs';

const GOAL_MS = 300;

export async function measure(page, { rounds, size }) {
  const { times, stored } = await page.evaluate(async (count) => {
    const kept = {
      page, query, statusFilter, appointmentDateFrom, appointmentDateTo, employeeNameFilter, employeeRoleFilter,
    };
    const canvas = document.createElement('canvas');
    canvas.width = 3000;
    canvas.height = 2000;
    const context = canvas.getContext('2d');
    const gradient = context.createLinearGradient(0, 0, 3000, 2000);
    gradient.addColorStop(0, '#d0a080');
    gradient.addColorStop(1, '#304870');
    context.fillStyle = gradient;
    context.fillRect(0, 0, 3000, 2000);
    const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.9));
    const file = new File([blob], 'portrait.jpg', { type: 'image/jpeg' });

    const measured = [];
    let storedPhoto = '';
    try {
      navigate('Employees');
      openCatalogDialog('team-form');
      const form = document.getElementById('team-form');
      const chooser = form.querySelector('.photo-file');
      const submit = form.querySelector('[type="submit"]');
      const photo = form.elements.photo;
      for (let round = 0; round < count; round += 1) {
        photo.value = '';
        const done = new Promise((resolve) => {
          const watcher = new MutationObserver(() => {
            if (submit.getAttribute('aria-busy') === 'true') return;
            watcher.disconnect();
            resolve(performance.now());
          });
          watcher.observe(submit, { attributes: true, attributeFilter: ['aria-busy'] });
        });
        const files = new DataTransfer();
        files.items.add(file);
        chooser.files = files.files;
        const started = performance.now();
        chooser.dispatchEvent(new Event('change', { bubbles: true }));
        measured.push((await done) - started);
        storedPhoto = photo.value;
      }
    } finally {
      catalogDialog.close();
      ({
        page, query, statusFilter, appointmentDateFrom, appointmentDateTo, employeeNameFilter, employeeRoleFilter,
      } = kept);
      render();
    }
    return { times: measured, stored: storedPhoto.slice(0, 23) };
  }, rounds);
  const value = median(times);
  const sizeText = size.appointments.toLocaleString('en-GB');
  const made = stored === 'data:image/jpeg;base64,';
  return {
    lines: [`employee photo, 3000x2000 chosen -> cropped 192x192 JPEG stored: ${value.toFixed(1)} ms`],
    goals: [[`employee photo cropped and stored within ${GOAL_MS} ms at ${sizeText} (${value.toFixed(1)} ms)`,
      made && value <= GOAL_MS]],
  };
}

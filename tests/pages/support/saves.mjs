// Saves that reach the core late, as on a busy disk: while held, every save
// the page sends waits, and the owner goes on working on the document as it
// was before that save. The page sends its saves one at a time, so one is
// held at a time; releasing it lets it and every later save through.
//
//   await holdSaves(page);
//   await page.selectOption(...);      // its save is held
//   ...                                // more changes, made on the older document
//   await releaseSaves(page);

export async function holdSaves(page) {
  await page.evaluate(() => {
    const save = window.desktop.save;
    const held = [];
    window.heldSaves = held;
    window.releaseHeldSaves = () => {
      window.desktop.save = save;
      for (const send of held.splice(0)) send();
    };
    window.desktop.save = (data) => new Promise((resolve, reject) => {
      held.push(() => save(data).then(resolve, reject));
    });
  });
}

// Resolves once a save is waiting.
export async function saveHeld(page) {
  await page.waitForFunction(() => window.heldSaves.length > 0);
}

// Lets the held save through (there must be one), and every save after it.
export async function releaseSaves(page) {
  await saveHeld(page);
  await page.evaluate(() => window.releaseHeldSaves());
}

// The owner changes booking `id`'s status from the Appointments table, and
// that save is held: what they do next is made on the document before it.
export async function holdAQuickStatusChange(page, id, status) {
  await page.click('#nav [data-page="Appointments"]');
  await holdSaves(page);
  await page.selectOption(`select.quick-status[data-booking-status="${id}"]`, status);
  await saveHeld(page);
}

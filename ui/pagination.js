'use strict';

// Paging of long tables and card grids, ten records a page. Every render
// pages afresh: a list opens on page 1, unless it holds the control the
// owner is in, which it opens on the page that shows (keyed-redraw.js). A
// page step is a redraw like any other, which opens the list on the page
// asked for: the list is filtered again, so a row the owner changed out of
// its filter leaves at the step, and the counts say so.

const { paginateTables, paginateServiceCards, paginateOverviewEmployees, lazyTableRows } = (() => {
  const TABLE_PAGE_SIZE = 10;
  const GAP = '…';
  // A long table's count of rows and the page it opens on, by the table's
  // id, until its paging bar takes them (lazyTableRows).
  const rowSources = new Map();
  // The page a step asks for, while the redraw it causes draws its list:
  // { list, page }.
  let stepped = null;

  function steppedPage(listId) {
    return stepped?.list === listId ? stepped.page : null;
  }

  // The page of `items` the table opens on: the one with the owner's row,
  // else the page the owner was on while the redraw takes that row away.
  function ownerPage(tableId, items, keyOf) {
    const owner = ownerRecordKey();
    const at = owner ? items.findIndex((item) => keyOf(item) === owner) : -1;
    const page = steppedPage(tableId) ?? (at >= 0 ? Math.floor(at / TABLE_PAGE_SIZE) + 1 : pageOfPlace(tableId));
    return Math.min(page, Math.ceil(items.length / TABLE_PAGE_SIZE));
  }

  // The page of `items` (elements) a list opens on.
  function openingPage(listId, items) {
    const anchor = ownerAnchor();
    const at = anchor && anchor !== document.body ? items.findIndex((item) => item.contains(anchor)) : -1;
    const page = steppedPage(listId) ?? (at >= 0 ? Math.floor(at / TABLE_PAGE_SIZE) + 1 : pageOfPlace(listId));
    return Math.min(page, Math.ceil(items.length / TABLE_PAGE_SIZE));
  }

  // The body rows of table `tableId` for `items`, each keyed `keyOf(item)`,
  // the cells of each being `cells(item)`: of a long table only the rows of
  // the page it opens on; a step to another page draws the table again.
  // A row of a page not on show would still be styled, morphed and walked on
  // every redraw: 10,000 of them took a search keystroke 200 ms.
  function lazyTableRows(tableId, items, cells, keyOf) {
    const row = (item) => html`<tr data-key="${keyOf(item)}">${cells(item)}</tr>`;
    if (items.length <= TABLE_PAGE_SIZE) return items.map(row);
    const page = ownerPage(tableId, items, keyOf);
    const first = (page - 1) * TABLE_PAGE_SIZE;
    rowSources.set(tableId, { count: items.length, opening: page });
    return items.slice(first, first + TABLE_PAGE_SIZE).map(row);
  }

  // Shows items `first` to `last` (not included) of `items` (elements) and
  // hides the others.
  function showElements(items) {
    return (first, last) => items.forEach((item, index) => { item.hidden = index < first || index >= last; });
  }

  // The page numbers a bar shows on page `current` of `total`: the first,
  // the last and the current one with its neighbours, a gap mark between
  // numbers that do not follow each other.
  function pageNumbers(current, total) {
    const shown = [...new Set([1, current - 1, current, current + 1, total])]
      .filter((number) => number >= 1 && number <= total)
      .sort((a, b) => a - b);
    const numbers = [];
    for (const number of shown) {
      if (numbers.length && number - numbers[numbers.length - 1] > 1) numbers.push(GAP);
      numbers.push(number);
    }
    return numbers;
  }

  function pagingButton(text, role, { controls, label, number, disabled = false, current = false }) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'pagination-button';
    button.dataset.key = `paging:${controls}:${role}:${number ?? ''}`;
    button.textContent = text;
    button.dataset.pagingRole = role;
    if (number !== undefined) button.dataset.pagingNumber = String(number);
    if (label) button.setAttribute('aria-label', label);
    if (current) button.setAttribute('aria-current', 'page');
    button.setAttribute('aria-controls', controls);
    button.disabled = disabled;
    return button;
  }

  // The buttons of a paging bar on page `current` of `pageCount`: Previous,
  // the numbers (pageNumbers) and Next.
  function pagingButtons(controls, current, pageCount) {
    const numbers = pageNumbers(current, pageCount).map((number) => {
      if (number !== GAP) {
        return pagingButton(String(number), 'number',
          { controls, number, label: `Page ${number}`, current: number === current });
      }
      const gap = document.createElement('span');
      gap.className = 'pagination-gap';
      gap.setAttribute('aria-hidden', 'true');
      gap.textContent = GAP;
      return gap;
    });
    return [
      pagingButton('Previous', 'previous', { controls, disabled: current === 1 }),
      ...numbers,
      pagingButton('Next', 'next', { controls, disabled: current === pageCount }),
    ];
  }

  // A page step draws the list again with `redraw` (the redraw that drew it),
  // which opens it on `page`, around the owner's place on the paging bar.
  function stepTo(list, page, redraw) {
    stepped = { list, page };
    try {
      keepingPlace(redraw);
    } finally {
      stepped = null;
    }
  }

  // Puts a paging bar after `anchor` for `count` items on page `current`.
  // `show(first, last)` shows the items of a page (the first included, the
  // last not), unless they are the only ones drawn (lazyTableRows);
  // `summary(first, last, total)` is the bar's text; `navLabel` names the
  // group of buttons; `controls` is the id of the element that holds the
  // items; `redraw` draws them again, for a step.
  function attachPager({
    count, opening: current, show = () => {}, anchor, barClass, summary, navLabel, controls, redraw,
  }) {
    const pageCount = Math.ceil(count / TABLE_PAGE_SIZE);
    const bar = document.createElement('div');
    bar.className = barClass;
    const status = document.createElement('p');
    status.className = 'pagination-summary';
    status.setAttribute('role', 'status');
    const nav = document.createElement('nav');
    nav.id = `${controls}-pages`;
    nav.className = 'pagination-pages';
    nav.setAttribute('aria-label', navLabel);
    bar.append(status, nav);
    anchor.after(bar);

    document.getElementById(controls).dataset.shownPage = String(current);
    const first = (current - 1) * TABLE_PAGE_SIZE;
    const last = Math.min(first + TABLE_PAGE_SIZE, count);
    show(first, last);
    status.textContent = summary(first + 1, last, count);
    nav.append(...pagingButtons(controls, current, pageCount));

    nav.addEventListener('click', (event) => {
      const button = event.target.closest('button[data-paging-role]');
      if (!button || button.disabled) return;
      const role = button.dataset.pagingRole;
      const target = role === 'previous' ? current - 1
        : role === 'next' ? current + 1 : Number(button.dataset.pagingNumber);
      stepTo(controls, Math.min(Math.max(target, 1), pageCount), redraw);
    });
  }

  // A row of one cell spanning the table says the table is empty; it is no
  // record.
  function isEmptyStateRow(row) {
    return row.cells.length === 1 && row.cells[0].colSpan > 1;
  }

  function paginateTable(table, redraw) {
    const scroller = table.parentElement?.matches('.table-wrap, .directory-table') ? table.parentElement : null;
    if (scroller) {
      scroller.tabIndex = 0;
      scroller.setAttribute('role', 'region');
      scroller.setAttribute('aria-label', 'Scrollable records table');
    }
    table.dataset.paginated = 'true';
    const source = rowSources.get(table.id);
    rowSources.delete(table.id);
    // Every table the pages draw has an id, which its paging bar controls.
    const pages = source ?? shownPages(table);
    if (!pages || !table.id) return;
    attachPager({
      ...pages,
      redraw,
      anchor: scroller ?? table,
      barClass: 'table-pagination',
      summary: (first, last, total) => `Showing ${first}–${last} of ${total}`,
      navLabel: 'Table pages',
      controls: table.id,
    });
  }

  // The pages of a table that holds all its rows, or null when they fit on one.
  function shownPages(table) {
    const rows = [...table.tBodies].flatMap((body) => [...body.rows]).filter((row) => !isEmptyStateRow(row));
    if (rows.length <= TABLE_PAGE_SIZE) return null;
    return { count: rows.length, opening: openingPage(table.id, rows), show: showElements(rows) };
  }

  // Pages the tables in `root`; `redraw` draws them again (the frame's render,
  // unless they are in a part of the page that it does not draw).
  function paginateTables(root, redraw = render) {
    for (const table of root.querySelectorAll('table:not([data-paginated])')) paginateTable(table, redraw);
  }

  function paginateCards(root, selector, { barClass, noun, navLabel }) {
    const grid = root.querySelector(`${selector}:not([data-paginated])`);
    if (!grid) return;
    grid.dataset.paginated = 'true';
    const cards = [...grid.children].filter((card) => !card.matches('.empty, .empty-state'));
    if (cards.length <= TABLE_PAGE_SIZE) return;
    attachPager({
      count: cards.length,
      opening: openingPage(grid.id, cards),
      show: showElements(cards),
      redraw: render,
      anchor: grid,
      barClass: `table-pagination ${barClass}`,
      summary: (first, last, total) => `Showing ${first}–${last} of ${total} ${noun}`,
      navLabel,
      controls: grid.id,
    });
  }

  function paginateServiceCards(root) {
    paginateCards(root, '#service-cards',
      { barClass: 'service-pagination', noun: 'services', navLabel: 'Service pages' });
  }

  function paginateOverviewEmployees(root) {
    paginateCards(root, '#overview-employees',
      { barClass: 'overview-employee-pagination', noun: 'employees', navLabel: 'Employee pages' });
  }

  return { paginateTables, paginateServiceCards, paginateOverviewEmployees, lazyTableRows };
})();

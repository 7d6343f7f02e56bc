-- The owner's job: the one writer of card money. It takes the shops' card
-- images and journal rows card by card, in card-number order, each card
-- under its row lock (which no shop can take), and leaves every row it
-- looks at decided or waiting with its reason. A card is its chain of
-- counts: a row is taken only as the next link, its count the one after the
-- centre's and its balance following the centre's.

-- The issuing shop reads its own cards on the hot list in the blacklist it
-- downloads (nType 2); every shop reads the lost and returned cards.
alter table public.tCst_CardHanged enable row level security;
create policy shops_read on public.tCst_CardHanged for select to centre_shop
  using (nType is distinct from 2 or sShopNo = public.CentreShopNo());

-- Cards two shops claimed one count of: the centre takes no more of their
-- rows until the owner settles them (CentreSettleHotCard).
create table centre_data.tCentre_HotCard (
  sCardNo text not null primary key,
  nExchCount integer not null,
  sShopNo1 text not null, sExchID1 text,  -- the shop whose row took the count
  sShopNo2 text not null, sExchID2 text,  -- the shop that claimed it again
  sReason text not null,
  dtSince timestamptz not null default now());
-- What each shop moved on other shops' cards, by day.
create table centre_data.tCentre_ShopDay (
  sShopNo text not null, dtDay date not null, cMoved numeric not null,
  primary key (sShopNo, dtDay));

create function public.CentreCardBalance(c centre_data.tCst_Card) returns numeric
language sql immutable
as $$ select coalesce(c.cInputCash, 0) + coalesce(c.cFreeCost, 0) $$;

create function public.CentreIsChip(c centre_data.tCst_Card) returns boolean
language sql immutable
as $$ select coalesce(c.nICCard, 0) in (1, 2) $$;

-- Sets the rows' decision: state, reason, and the count taken.
create function public.CentreDecide(j public.tCst_CardExchange, nState integer, sWhy text, nCount integer)
returns void
language sql
as $$
  update public.tCst_CardExchange x
     set nCardMoved = nState, sWaitReason = sWhy, nLinkCount = nCount, dtDecided = now()
   where x.sExchID = j.sExchID and x.sShopNo = j.sShopNo
$$;

-- A row refused by the job: decided for good, and told in the owner's list.
create function public.CentreRefuseRow(j public.tCst_CardExchange, sKind text, sWhy text) returns void
language plpgsql
as $$
begin
  perform public.CentreDecide(j, -1, sWhy, null);
  perform public.CentreRefuse(j.sShopNo, 'tCst_CardExchange', sKind, j.sExchID, sWhy, to_jsonb(j));
end
$$;

-- The card as its issuer's images say who it is. A new card is made from
-- the first image that names its sender as the issuer of a number no other
-- shop's prefix holds; later images of the issuer change who it is (never
-- its money or count, whatever they show); another shop's image is its
-- reading only. Returns how many images it took.
create function public.CentreTakeCardImages(sCard text) returns integer
language plpgsql
as $$
declare
  i centre_data.tCentre_CardImage;
  c centre_data.tCst_Card;
  holder text;
  taken integer := 0;
  money constant text[] := array['cinputcash', 'cfreecost', 'csumcost', 'csuminput', 'nexchcount', 'nvalue'];
begin
  for i in select * from centre_data.tCentre_CardImage m where m.sCardNo = sCard and m.nState = 0
           order by m.nArrival for update skip locked loop
    select * into c from centre_data.tCst_Card d where d.sCardNo = sCard for update;
    if found and c.sShopNo = i.sShopNo then
      c := jsonb_populate_record(c, i.jCard - money - 'scardno' - 'sshopno');
      delete from centre_data.tCst_Card d where d.sCardNo = sCard;
      insert into centre_data.tCst_Card select c.*;
    elsif not found and i.bIssuer then
      holder := public.CentreCardNumberOwner(sCard);
      if holder is null or holder = i.sShopNo then
        insert into centre_data.tCst_Card
          select (jsonb_populate_record(null::centre_data.tCst_Card,
                  i.jCard || '{"cinputcash": 0, "cfreecost": 0, "csumcost": 0, "csuminput": 0, "nexchcount": 0, "nvalue": 0}'))
                 .*;
      else
        perform public.CentreRefuse(i.sShopNo, 'tCst_Card', 'prefix-later', sCard,
                                    format('卡号%s在%s店的卡号段内，%s店不能发行', sCard, holder, i.sShopNo),
                                    i.jCard - 'sidcard' - 'spsw');
      end if;
    elsif found and i.bIssuer then
      perform public.CentreRefuse(i.sShopNo, 'tCst_Card', 'issued-first', sCard,
                                  format('会员卡%s已由%s店先发行，%s店不能再发行同号的卡', sCard, c.sShopNo, i.sShopNo),
                                  i.jCard - 'sidcard' - 'spsw');
    end if;
    update centre_data.tCentre_CardImage m set nState = 1 where m.sCardNo = i.sCardNo and m.sShopNo = i.sShopNo;
    taken := taken + 1;
  end loop;
  return taken;
end
$$;

-- Open rows that are decided without a place in the chain: cash (kind 5)
-- moves no card; on a card read by its number only its issuer moves it;
-- issuing, re-issuing and importing a card only its issuer does.
create function public.CentreDecideUnlinkedRows(c centre_data.tCst_Card) returns integer
language plpgsql
as $$
declare
  j public.tCst_CardExchange;
  decided integer := 0;
begin
  for j in select * from public.tCst_CardExchange x where x.sCardNo = c.sCardNo and x.nCardMoved in (0, 6)
           for update skip locked loop
    if j.nFlag = 5 then
      perform public.CentreDecide(j, 1, null, null);
    elsif j.sShopNo is distinct from c.sShopNo and not public.CentreIsChip(c) then
      perform public.CentreRefuseRow(j, 'number-card', format('会员卡%s是%s店发行的非芯片卡，只有发卡店能记它的卡交易',
                                                              c.sCardNo, coalesce(c.sShopNo, '')));
    elsif j.sShopNo is distinct from c.sShopNo and j.nFlag in (0, 7, 8, 99) then
      perform public.CentreRefuseRow(j, 'issuer-kind', format('会员卡%s由%s店发行：发卡、补卡和旧卡导入只有发卡店能记',
                                                              c.sCardNo, coalesce(c.sShopNo, '')));
    else
      continue;
    end if;
    decided := decided + 1;
  end loop;
  return decided;
end
$$;

-- The count a shop's reading claims for its row: its latest image of the
-- card not yet taken as a claim, when the image's balance is the row's
-- balance after and the row is the latest of the shop's open rows of that
-- balance. Null: the row claims no count.
create function public.CentreRowClaim(j public.tCst_CardExchange) returns integer
language sql stable
as $$
  select i.nExchCount from centre_data.tCentre_CardImage i
   where i.sCardNo = j.sCardNo and i.sShopNo = j.sShopNo and i.sUsedBy is null and i.cBalance = j.cLeftAmt
     and not exists (select 1 from public.tCst_CardExchange k
                      where k.sCardNo = j.sCardNo and k.sShopNo = j.sShopNo and k.nCardMoved in (0, 2, 6)
                        and k.cLeftAmt = j.cLeftAmt
                        and (coalesce(k.dtYmd, '-infinity'), k.sExchID) > (coalesce(j.dtYmd, '-infinity'), j.sExchID))
$$;

-- The open rows of a card the job looks at: at most twenty of each shop, in
-- the order the shop made them, so that no shop's pile of rows that never
-- link slows the card down. For each: the count its reading claims, the
-- count it fills (a row no reading claims, made before one of its shop's
-- rows that a reading claims: the count that one claims less the rows of
-- the shop between them, so a reading vouches for its one count and for no
-- row beyond the shop's own rows up to it), and whether its balance follows
-- the centre's.
create type centre_data.tCentre_OpenRow as (j public.tCst_CardExchange, nClaim integer, nFill integer,
                                           bFollows boolean);
create function public.CentreOpenRows(c centre_data.tCst_Card) returns setof centre_data.tCentre_OpenRow
language sql stable
as $$
  with open as (
    select y as x, y.sShopNo as shop,
           row_number() over (partition by y.sShopNo order by y.dtYmd, y.sExchID) as pos
      from public.tCst_CardExchange y
     where y.sCardNo = c.sCardNo
       and (y.nCardMoved in (0, 6) or (y.nCardMoved = 2 and y.bOwnerApproved))),
  o as (select open.*, public.CentreRowClaim(open.x) as claim from open where open.pos <= 20)
  select o.x, o.claim,
         (select k.claim - (k.pos - o.pos)::integer from o k
           where k.shop = o.shop and k.pos > o.pos and k.claim is not null order by k.pos limit 1),
         (o.x).cLeftAmt - public.CentreRowDelta((o.x).nFlag, (o.x).cCashPay, (o.x).cFreeCost, c.cCardCost)
           = public.CentreCardBalance(c)
    from o
   order by (o.x).dtYmd, (o.x).sExchID
$$;

-- Two shops claiming one count (a copied chip, or a forged claim): an open
-- row whose reading claims a count the chain already gave another row. The
-- card goes on the hot list naming both shops, to the owner and, through
-- the blacklist its shop downloads, to the issuer, whose counter refuses the
-- card until the owner settles it. True when the card went on the list.
create function public.CentrePutForkOnHotList(c centre_data.tCst_Card, openRows centre_data.tCentre_OpenRow[])
returns boolean
language plpgsql
as $$
declare
  o centre_data.tCentre_OpenRow;
  l public.tCst_CardExchange;
  why text;
begin
  foreach o in array openRows loop
    continue when o.nClaim is null or o.nClaim > coalesce(c.nExchCount, 0);
    -- a points gift: the chip shows the count it had, its balance follows
    continue when o.nClaim = coalesce(c.nExchCount, 0) and (o.j).nFlag = 1 and o.bFollows;
    select * into l from public.tCst_CardExchange x
     where x.sCardNo = c.sCardNo and x.nCardMoved = 1 and x.nLinkCount = o.nClaim
     order by x.dtDecided limit 1;
    continue when not found or (l.sExchID, l.sShopNo) = ((o.j).sExchID, (o.j).sShopNo);
    why := format('会员卡%s的第%s次卡交易由%s店(%s)和%s店(%s)各记了一笔：复制的卡或伪造的记录，中心停止记这张卡，等总部处理',
                  c.sCardNo, o.nClaim, l.sShopNo, l.sExchID, (o.j).sShopNo, (o.j).sExchID);
    insert into centre_data.tCentre_HotCard (sCardNo, nExchCount, sShopNo1, sExchID1, sShopNo2, sExchID2, sReason)
    values (c.sCardNo, o.nClaim, l.sShopNo, l.sExchID, (o.j).sShopNo, (o.j).sExchID, why);
    insert into public.tCst_CardHanged (sCardNo, sShopNo, dtYmd, sRemarks, nType)
    values (c.sCardNo, c.sShopNo, now(),
            format('热名单：%s店和%s店记了同一次(第%s次)卡交易，等总部处理', l.sShopNo, (o.j).sShopNo, o.nClaim), 2)
    on conflict do nothing;
    return true;
  end loop;
  return false;
end
$$;

-- The row that continues the card's chain, and the count it takes. On a
-- card read by its number: its issuer's next row as the issuer made them.
-- On a chip card: the row whose reading claims the next count and whose
-- balance follows; else a points gift at the chip's count; else a row no
-- reading claims whose balance follows and that fills the next count before
-- its shop's claimed row, or a return (which erases the chip: no reading
-- follows it).
create function public.CentreNextLink(c centre_data.tCst_Card, openRows centre_data.tCentre_OpenRow[],
                                      out j public.tCst_CardExchange, out nCount integer)
language plpgsql stable
as $$
declare
  n integer := coalesce(c.nExchCount, 0);
  o centre_data.tCentre_OpenRow;
begin
  if not public.CentreIsChip(c) then
    select x.* into j from public.tCst_CardExchange x
     where x.sCardNo = c.sCardNo and x.sShopNo = c.sShopNo
       and (x.nCardMoved in (0, 6) or (x.nCardMoved = 2 and x.bOwnerApproved))
     order by x.dtYmd, x.sExchID limit 1;
    nCount := case when j.sExchID is null then null
                   when coalesce(j.cCashPay, 0) = 0 and coalesce(j.cFreeCost, 0) = 0 then n
                   else n + 1 end;
    return;
  end if;
  foreach o in array openRows loop
    if o.bFollows and (o.nClaim = n + 1 or (o.nClaim is null and (o.nFill = n + 1 or (o.j).nFlag = 9))) then
      j := o.j;
      nCount := n + 1;
      return;
    end if;
  end loop;
  foreach o in array openRows loop
    if o.nClaim = n and (o.j).nFlag = 1 and o.bFollows then
      j := o.j;
      nCount := n;
      return;
    end if;
  end loop;
end
$$;

-- Whether a shop may move this much on another shop's card today, within
-- the chain's day limit for one shop; the amount is counted when it may.
create function public.CentreWithinShopDay(sShop text, cAmount numeric) returns boolean
language plpgsql
as $$
declare
  moved numeric;
begin
  select d.cMoved into moved from centre_data.tCentre_ShopDay d
   where d.sShopNo = sShop and d.dtDay = current_date for update;
  if coalesce(moved, 0) + cAmount > public.CentreLimit('ShopDayLimit', 2000) then
    return false;
  end if;
  insert into centre_data.tCentre_ShopDay as d (sShopNo, dtDay, cMoved) values (sShop, current_date, cAmount)
  on conflict (sShopNo, dtDay) do update set cMoved = d.cMoved + excluded.cMoved;
  return true;
end
$$;

-- Takes the row as the card's link of that count: the card's money, sums
-- and count move by the row's own amounts, and the reading that claimed it
-- is used. A row that would leave the card below 0 or above the chain's
-- bound is refused; another shop's return of the card (its money leaves the
-- issuer's ledger) and another shop's movement past its day limit wait for
-- the owner, and the chain goes on without it.
create function public.CentreLinkRow(c centre_data.tCst_Card, j public.tCst_CardExchange, nCount integer)
returns void
language plpgsql
as $$
declare
  pay numeric := coalesce(j.cCashPay, 0);
  free numeric := coalesce(j.cFreeCost, 0);
  delta numeric := public.CentreRowDelta(j.nFlag, j.cCashPay, j.cFreeCost, c.cCardCost);
  after numeric := public.CentreCardBalance(c) + delta;
  bound numeric := public.CentreLimit('CardBalanceLimit', 1000000);
begin
  if after < 0 or after > bound then
    perform public.CentreRefuseRow(j, 'bounds', format('会员卡%s的余额%s加上这笔卡交易(%s)后不在0和上限%s之间', c.sCardNo,
                                                       trim_scale(public.CentreCardBalance(c)), trim_scale(delta),
                                                       trim_scale(bound)));
    return;
  end if;
  if j.sShopNo is distinct from c.sShopNo and not j.bOwnerApproved and j.nFlag = 9 then
    perform public.CentreDecide(j, 2, format('会员卡%s由%s店发行，%s店退卡：等总部确认', c.sCardNo, c.sShopNo, j.sShopNo),
                                null);
    return;
  end if;
  if j.sShopNo is distinct from c.sShopNo and not j.bOwnerApproved and delta <> 0
     and not public.CentreWithinShopDay(j.sShopNo, abs(delta)) then
    perform public.CentreDecide(j, 2, format('%s店今天在别店的卡上记的卡交易超过每天的上限%s：这笔(%s)等总部确认',
                                             j.sShopNo, trim_scale(public.CentreLimit('ShopDayLimit', 2000)),
                                             trim_scale(delta)), null);
    return;
  end if;
  update centre_data.tCst_Card d set
    cInputCash = case when j.nFlag = 9 then 0 when j.nFlag in (2, 4) then coalesce(d.cInputCash, 0) - pay
                      else coalesce(d.cInputCash, 0) + pay end,
    cFreeCost = case when j.nFlag = 9 then 0 when j.nFlag in (2, 4) then coalesce(d.cFreeCost, 0) - free
                     else coalesce(d.cFreeCost, 0) + free end,
    cSumCost = coalesce(d.cSumCost, 0) + case when j.nFlag in (2, 4) then pay + free else 0 end,
    cSumInput = coalesce(d.cSumInput, 0) + case when j.nFlag in (0, 1, 3) then pay + free else 0 end,
    nExchCount = nCount
  where d.sCardNo = c.sCardNo;
  perform public.CentreDecide(j, 1, null, nCount);
  update centre_data.tCentre_CardImage i set sUsedBy = j.sExchID
   where i.sCardNo = j.sCardNo and i.sShopNo = j.sShopNo and i.sUsedBy is null and i.nExchCount = nCount
     and i.cBalance = j.cLeftAmt;
end
$$;

-- One card: its images, then its rows, link after link, until no row
-- continues the chain; the rows left open wait with their reason.
-- Returns how many images and rows it decided.
create function public.CentreApplyCard(sCard text) returns integer
language plpgsql
as $$
declare
  c centre_data.tCst_Card;
  l record;
  openRows centre_data.tCentre_OpenRow[];
  decided integer := public.CentreTakeCardImages(sCard);
  why text;
begin
  select * into c from centre_data.tCst_Card d where d.sCardNo = sCard for update;
  if not found then
    why := '中心还没有这张卡：等发卡店上传';
  elsif exists (select 1 from centre_data.tCentre_HotCard h where h.sCardNo = sCard) then
    why := '这张卡在中心的热名单上：等总部处理';
  else
    decided := decided + public.CentreDecideUnlinkedRows(c);
    loop
      openRows := array(select o from public.CentreOpenRows(c) o);
      if public.CentrePutForkOnHotList(c, openRows) then
        why := '这张卡在中心的热名单上：等总部处理';
        exit;
      end if;
      l := public.CentreNextLink(c, openRows);
      exit when l.j is null or (l.j).sExchID is null;
      decided := decided + 1;
      perform public.CentreLinkRow(c, l.j, l.nCount);
      select * into c from centre_data.tCst_Card d where d.sCardNo = sCard;
    end loop;
    why := coalesce(why, '等这张卡的上一笔卡交易');
  end if;
  with waiting as (select x.sExchID, x.sShopNo from public.tCst_CardExchange x
                    where x.sCardNo = sCard and (x.nCardMoved = 0 or (x.nCardMoved = 6 and x.sWaitReason is distinct from why))
                    for update skip locked)
  update public.tCst_CardExchange x set nCardMoved = 6, sWaitReason = why
    from waiting w where x.sExchID = w.sExchID and x.sShopNo = w.sShopNo;
  return decided;
end
$$;

-- The job's one call: up to nCards cards with something new, in card-number
-- order. Only one job runs at a time (the others return 0 at once). Returns
-- how many images and rows it decided; 0 when nothing was new.
create function public.CentreApply(nCards integer default 500) returns integer
language plpgsql security definer set search_path = public, pg_temp
set lock_timeout = '5s' set statement_timeout = '120s'
as $$
declare
  card text;
  decided integer := 0;
begin
  if not pg_catalog.pg_try_advisory_xact_lock(20551) then
    return 0;
  end if;
  for card in select s.sCardNo from (
                select x.sCardNo from public.tCst_CardExchange x where x.nCardMoved = 0
                union
                select i.sCardNo from centre_data.tCentre_CardImage i where i.nState = 0) s
              order by s.sCardNo limit nCards loop
    decided := decided + public.CentreApplyCard(card);
  end loop;
  return decided;
end
$$;

-- The owner settles a card on the hot list: the open rows of the shop
-- named (the one whose claim is refused) are refused, its readings no longer
-- claim anything, and the card is taken off the list and the blacklist.
create function public.CentreSettleHotCard(sCard text, sRefusedShop text) returns void
language plpgsql security definer set search_path = public, pg_temp
as $$
declare
  j public.tCst_CardExchange;
  h centre_data.tCentre_HotCard;
begin
  select * into h from centre_data.tCentre_HotCard where sCardNo = sCard for update;
  if not found then
    raise exception '会员卡%不在热名单上', sCard;
  end if;
  for j in select * from public.tCst_CardExchange x where x.sCardNo = sCard and x.sShopNo = sRefusedShop
           and x.nCardMoved in (0, 2, 6) and coalesce(public.CentreRowClaim(x), 0) <= h.nExchCount for update loop
    perform public.CentreRefuseRow(j, 'hot-settled', format('总部处理热名单上的会员卡%s时拒收了这笔卡交易', sCard));
  end loop;
  update centre_data.tCentre_CardImage i set sUsedBy = '(总部处理)' where i.sCardNo = sCard and i.sShopNo = sRefusedShop
     and i.sUsedBy is null;
  delete from centre_data.tCentre_HotCard where sCardNo = sCard;
  delete from public.tCst_CardHanged where sCardNo = sCard and nType = 2;
  update public.tCst_CardExchange x set nCardMoved = 0 where x.sCardNo = sCard and x.nCardMoved = 6;
end
$$;

-- The owner lets a row that waits for it go on (past the day limit), or refuses it.
create function public.CentreDecideWaitingRow(sShop text, sExch text, bTake boolean) returns void
language plpgsql security definer set search_path = public, pg_temp
as $$
declare
  j public.tCst_CardExchange;
begin
  select * into j from public.tCst_CardExchange x where x.sShopNo = sShop and x.sExchID = sExch and x.nCardMoved = 2
     for update;
  if not found then
    raise exception '卡交易记录%/%没有在等总部确认', sShop, sExch;
  end if;
  if bTake then
    update public.tCst_CardExchange x set bOwnerApproved = true, nCardMoved = 0
     where x.sShopNo = sShop and x.sExchID = sExch;
  else
    perform public.CentreRefuseRow(j, 'owner', '总部拒收了这笔卡交易');
  end if;
end
$$;

revoke all on function public.CentreCardBalance(centre_data.tCst_Card), public.CentreIsChip(centre_data.tCst_Card),
  public.CentreDecide(public.tCst_CardExchange, integer, text, integer),
  public.CentreRefuseRow(public.tCst_CardExchange, text, text), public.CentreTakeCardImages(text),
  public.CentreDecideUnlinkedRows(centre_data.tCst_Card), public.CentreRowClaim(public.tCst_CardExchange),
  public.CentreOpenRows(centre_data.tCst_Card),
  public.CentrePutForkOnHotList(centre_data.tCst_Card, centre_data.tCentre_OpenRow[]),
  public.CentreNextLink(centre_data.tCst_Card, centre_data.tCentre_OpenRow[]), public.CentreWithinShopDay(text, numeric),
  public.CentreLinkRow(centre_data.tCst_Card, public.tCst_CardExchange, integer), public.CentreApplyCard(text),
  public.CentreApply(integer), public.CentreSettleHotCard(text, text),
  public.CentreDecideWaitingRow(text, text, boolean) from public;
grant execute on function public.CentreApply(integer) to centre_guard;
